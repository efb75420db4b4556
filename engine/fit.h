// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "core/settings.h"

// The result of fitting a picture to the screen: copy `source` of the picture stretched to
// a `destination`-sized image.
struct FitResult
{
    QSize destination;
    QRect source;
};

// Pure computation: picture size, screen size in pixels, "ProportionalFit" and "FitMode".
// Rounding half to even.
FitResult ComputeFit(QSize picture, QSize screen, bool proportional, FitMode mode);

// ComputeFit with "ProportionalFit" (default Yes) and "FitMode" from the settings store.
FitResult ComputeFitFromSettings(QSize picture, QSize screen);

// One smooth scaling of fit.source of the picture to a fit.destination-sized image.
QImage DrawFit(const QImage &picture, const FitResult &fit);
// The same for a source band in the picture's own (possibly fractional) pixels.
QImage DrawFit(const QImage &picture, const QRectF &source, QSize destination);
