// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QImage>
#include <QSize>

class QIODevice;
namespace platform {
class CheckedSaveFile;
}

// Writes a 32-bit image (RGB32, ARGB32 without transparency) as an uncompressed 24-bit BMP,
// the bytes Qt's BMP writer makes for it, converting and writing a strip of rows at a time
// so no second copy of the picture is made. False when the image has another format or a
// write failed or fell short.
bool WriteBmp24(QIODevice &out, const QImage &image);

// The same file written while the picture is still being made: strips of rows arrive top to
// bottom and each goes straight to its place in the file (a BMP keeps its bottom row first).
// The file holds the whole picture once every row has been added.
class BmpStripWriter
{
public:
    explicit BmpStripWriter(platform::CheckedSaveFile &out) : m_out(out) {}

    // Writes the header of a `size` picture; dots per metre as QImage keeps them.
    bool Start(QSize size, int dotsPerMeterX, int dotsPerMeterY);
    // Rows [top, top + strip.height()) of the picture, RGB32 or ARGB32, strip.width() wide.
    bool Add(int top, const QImage &strip);

private:
    platform::CheckedSaveFile &m_out;
    QSize m_size;
    qint64 m_stride = 0;
    std::vector<unsigned char> m_buffer;
};
