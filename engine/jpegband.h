// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

// The M (1..8) of the smallest scale M/8 at which `band` (picture pixels) still has at least
// `target`'s width and height; 8 when the band has to be enlarged anyway.
int JpegScaleFor(QSize band, QSize target);

// Decodes only the part of a JPEG file that a fitted wallpaper shows, with libjpeg: at a
// reduced scale, skipping the rows above the part, stopping after its last row and leaving
// out the columns beside it, straight into 32-bit pixels.
class JpegBandDecoder
{
public:
    enum class Status {
        Ok,
        NotHandled, // not a JPEG, or colours this decoder does not output (CMYK): use another
        Refused,    // not a regular file, unreadable, damaged, incomplete or too large
    };

    JpegBandDecoder();
    ~JpegBandDecoder();
    JpegBandDecoder(const JpegBandDecoder &) = delete;
    JpegBandDecoder &operator=(const JpegBandDecoder &) = delete;

    // Opens `path` (regular files only) and reads the header.
    Status Open(const QString &path);
    // The picture's own size; valid after Open returned Ok.
    QSize PictureSize() const;

    // Decodes `band` of the picture at the scale JpegScaleFor(band.size(), target) into an
    // RGB32 image holding at least the band; `*source` gets the band within that image, in
    // its pixels. Null when the picture is refused: data that ends (or breaks off at a
    // marker) before a scanline of the picture, a progressive picture without its end
    // marker, or pixels above the allocation limit. Once per Open.
    QImage DecodeBand(QRect band, QSize target, QRectF *source);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
