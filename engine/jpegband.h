// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

class QIODevice;

// The eighths (1 to 8) at which a JPEG is decoded so that `band` of it still covers
// `destination`: the smallest M with band × M / 8 at least destination on both axes.
int JpegScaleEighths(QSize band, QSize destination);

// Decodes only the part of a JPEG file that a fitted wallpaper shows, with libjpeg: at a
// reduced scale, skipping the rows above the part, stopping after its last row and leaving
// out the columns beside it, straight into 32-bit pixels.
class JpegBandDecoder
{
public:
    enum class Status {
        Ok,
        NotHandled, // not a JPEG, or colours this decoder does not output (CMYK): use another
        Refused,    // unreadable, damaged, incomplete or too large
    };

    JpegBandDecoder();
    ~JpegBandDecoder();
    JpegBandDecoder(const JpegBandDecoder &) = delete;
    JpegBandDecoder &operator=(const JpegBandDecoder &) = delete;

    // Reads the header from the start of `device`, which stays open (and is not read by
    // anyone else) while the decoder lives.
    Status Open(QIODevice &device);
    // The picture's own size; valid after Open returned Ok.
    QSize PictureSize() const;

    // Decodes `band` of the picture at the scale JpegScaleEighths(band.size(), target) into an
    // RGB32 image holding at least the band; `*source` gets the band within that image, in
    // its pixels. Null when the picture is refused: data that ends (or breaks off at a
    // marker) before a scanline of the picture, a progressive picture without its end
    // marker, or pixels above the allocation limit. Once per Open.
    QImage DecodeBand(QRect band, QSize target, QRectF *source);

    // The same in steps, for a caller that handles the rows as they come (all on one thread,
    // which may differ from the one that opened the decoder). StartBand prepares the decoding
    // of `band` for `target`; false when the picture is refused already.
    struct Band
    {
        QSize size;     // of the decoded rows: at least the band, at the chosen scale
        QRectF source;  // the band within those rows, in their pixels
        int dotsPerMeterX = 0, dotsPerMeterY = 0; // the file's resolution, 0 when not stated
    };
    bool StartBand(QRect band, QSize target, Band *out);
    // Decodes the next `count` rows (from the first row of the band down) into `rows`, each
    // Band::size.width() 32-bit pixels; false when the picture is refused.
    bool ReadRows(uchar *const *rows, int count);
    // After the last row: false when the picture turned out incomplete (the rows below the
    // band must be in the file too).
    bool FinishBand();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
