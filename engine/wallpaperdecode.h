// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "engine/fit.h"

class JpegBandDecoder;
class QIODevice;

// A wallpaper picture opened for decoding. The format is decided from the content, and only
// raster photo formats are taken (BMP, JPEG, GIF, PNG, and WebP where Qt has it): never SVG,
// icons or other vector or container formats, whatever the file's name says.
class WallpaperPicture
{
public:
    WallpaperPicture();
    ~WallpaperPicture();

    // A regular file only: a FIFO, device or folder is refused at once, like a missing file.
    bool Open(const QString &path);
    // Reads from `device` (kept open by the caller for the decoding).
    bool Open(QIODevice &device);

    QSize Size() const { return m_size; }
    QByteArray Format() const { return m_format; }
    // For JPEGs in colours libjpeg gives as 32-bit pixels, their decoder (for decoding only
    // the shown band, or fitting while decoding); nullptr for other pictures.
    JpegBandDecoder *BandDecoder() const { return m_jpeg.get(); }

private:
    friend QImage DecodeWallpaperPicture(WallpaperPicture &picture, const std::optional<FitResult> &fit);
    std::unique_ptr<QIODevice> m_file;
    QIODevice *m_device = nullptr;
    QByteArray m_format;
    QSize m_size;
    // JPEGs in colours libjpeg gives as 32-bit pixels: only the shown band is decoded.
    std::unique_ptr<JpegBandDecoder> m_jpeg;
};

// Sets the picture readers' allocation limit, a setting of the whole process: called once at
// start (main, and the mains of tests, benchmarks and fuzzers that decode) before any other
// thread decodes, never per picture.
void InstallDecodeLimits();

// Decodes an opened picture at its own size, or fitted as `fit` says (fit.source of the picture
// drawn to fit.destination), shrinking inside the decoder where it can. Null when the picture
// cannot be decoded completely, or when decoding it would need more than the decoder's
// allocation limit (counted before decoding).
QImage DecodeWallpaperPicture(WallpaperPicture &picture, const std::optional<FitResult> &fit);

// False for picture data that ends too early: a JPEG whose data runs out before its last
// scanline (a missing end marker alone does not count), a GIF before the end of its first
// frame, an uncompressed BMP before its last pixel row, a PNG chunk past the end of the file
// (or a side chunk over 16 MB, which the PNG library would allocate whole). The decoders fill
// such pictures up with grey or black and call that a success. `format` is QImageReader's name for it; other
// formats count as complete.
bool PictureIsComplete(QIODevice &device, const QByteArray &format);

// The JPEG part of PictureIsComplete.
bool JpegHasEveryScanline(QIODevice &device);
