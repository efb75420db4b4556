// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

// The result of fitting a picture to the screen: copy `source` of the picture stretched to
// a `destination`-sized image.
struct FitResult
{
    QSize destination;
    QRect source;
};

// Pure computation: picture size, screen size in pixels, "ProportionalFit", "FitMode"
// (non-zero covers the screen). Rounding half to even.
FitResult ComputeFit(QSize picture, QSize screen, bool proportional, int fitMode);

// Reads "ProportionalFit" and "FitMode" and draws the fitted picture (one smooth scaling).
QImage FitPictureToScreen(const QImage &picture, QSize screen);
