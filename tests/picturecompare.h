// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QImage>
#include <QRgb>

// How far two pixels, or two pictures of one size, are apart: the one comparison the engine,
// thumbnail and desktop tests share.
namespace picturecompare {

// The largest difference of the red, green and blue parts of two pixels.
inline int ChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// True when every colour part of `a` lies within `tolerance` (exclusive) of `b`.
inline bool Near(QRgb a, QRgb b, int tolerance = 24)
{
    return ChannelDifference(a, b) < tolerance;
}

// Peak signal-to-noise ratio in dB (higher: closer; 99 for equal pictures).
inline double Psnr(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace picturecompare
