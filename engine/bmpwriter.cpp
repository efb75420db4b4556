// SPDX-License-Identifier: MIT
#include "engine/bmpwriter.h"

#include <vector>

#include <QIODevice>

namespace {

// Rows converted before each write: large enough that a write costs little, small enough to
// stay in the cache.
constexpr int StripRows = 32;

void Put(unsigned char *&at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        *at++ = static_cast<unsigned char>(value >> (8 * i));
}

bool WriteAll(QIODevice &out, const unsigned char *data, qint64 size)
{
    return out.write(reinterpret_cast<const char *>(data), size) == size;
}

} // namespace

bool WriteBmp24(QIODevice &out, const QImage &image)
{
    if (image.isNull()
        || (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32))
        return false;
    const int width = image.width(), height = image.height();
    const qint64 stride = (qint64(width) * 3 + 3) & ~qint64(3);
    const qint64 pixelBytes = stride * height;
    if (54 + pixelBytes > 0xffffffffLL)
        return false;

    unsigned char header[54];
    unsigned char *at = header;
    *at++ = 'B';
    *at++ = 'M';
    Put(at, quint32(54 + pixelBytes), 4);
    Put(at, 0, 4);   // reserved
    Put(at, 54, 4);  // offset of the pixels
    Put(at, 40, 4);  // size of the information header
    Put(at, quint32(width), 4);
    Put(at, quint32(height), 4); // positive: the bottom row comes first
    Put(at, 1, 2);   // planes
    Put(at, 24, 2);  // bits per pixel
    Put(at, 0, 4);   // no compression
    Put(at, quint32(pixelBytes), 4);
    Put(at, quint32(image.dotsPerMeterX()), 4);
    Put(at, quint32(image.dotsPerMeterY()), 4);
    Put(at, 0, 4);   // colours used
    Put(at, 0, 4);   // important colours
    if (!WriteAll(out, header, sizeof header))
        return false;

    // The padding at the end of each row stays zero from here on.
    std::vector<unsigned char> strip(std::size_t(stride) * StripRows);
    for (int done = 0; done < height;) {
        const int rows = std::min(StripRows, height - done);
        for (int r = 0; r < rows; ++r) {
            const auto *from = reinterpret_cast<const quint32 *>(image.constScanLine(height - 1 - done - r));
            unsigned char *to = strip.data() + std::size_t(stride) * r;
            for (int x = 0; x < width; ++x) {
                const quint32 pixel = from[x];
                to[0] = static_cast<unsigned char>(pixel);
                to[1] = static_cast<unsigned char>(pixel >> 8);
                to[2] = static_cast<unsigned char>(pixel >> 16);
                to += 3;
            }
        }
        if (!WriteAll(out, strip.data(), stride * rows))
            return false;
        done += rows;
    }
    return true;
}
