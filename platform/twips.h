// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform {

// Window places and sizes are kept in twips (1/1440 inch). Twips per pixel come from the
// primary screen's logical DPI: 15 at 96 DPI. Without a screen (tests without a GUI) 15.
double TwipsPerPixelX();
double TwipsPerPixelY();

// Twips to pixels with the given twips per pixel, rounded to the nearest pixel.
int TwipsToPixels(double twips, double twipsPerPixel);

// A rectangle given in twips (left, top, width, height) in pixels of the primary screen.
QRect TwipsRect(double left, double top, double width, double height);
QSize TwipsSize(double width, double height);
QPoint TwipsPoint(double left, double top);

} // namespace platform
