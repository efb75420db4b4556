// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QSize>

#include "engine/fit.h"

class JpegBandDecoder;

// A JPEG fitted to the screen while it is decoded: a worker thread decodes the shown band
// into a few blocks of rows, and the calling thread draws each strip of the fitted picture
// as soon as the rows under it have arrived and hands it on (to the BMP file and the
// desktop), so the full picture is never held and the writing overlaps the decoding.
class FittedJpegStream
{
public:
    FittedJpegStream();
    // Stops the worker and waits for it.
    ~FittedJpegStream();
    FittedJpegStream(const FittedJpegStream &) = delete;
    FittedJpegStream &operator=(const FittedJpegStream &) = delete;

    // Starts decoding `fit` of an opened picture of `size` (the whole picture at its own
    // size without a fit). The decoder is used by the worker until the stream ends. False
    // when the picture is refused at once.
    bool Start(JpegBandDecoder &jpeg, QSize size, const std::optional<FitResult> &fit);

    // The fitted picture's size and resolution, as the picture decoded whole and then fitted
    // would have them.
    QSize Size() const { return m_size; }
    int DotsPerMeterX() const { return m_dotsPerMeterX; }
    int DotsPerMeterY() const { return m_dotsPerMeterY; }

    // Hands every strip of the fitted picture to `take`, top to bottom, on the calling
    // thread (`top` is the strip's first row; the strip is only valid during the call).
    // False when the picture turned out damaged or incomplete, or `take` said false; the
    // decoding stops then.
    using StripTaker = std::function<bool(int top, const QImage &strip)>;
    bool Deliver(const StripTaker &take);

private:
    struct Shared;
    void Decode(JpegBandDecoder &jpeg);

    std::unique_ptr<Shared> m_shared;
    QSize m_size;
    int m_dotsPerMeterX = 0, m_dotsPerMeterY = 0;
};
