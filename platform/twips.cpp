// SPDX-License-Identifier: MIT
#include "platform/twips.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {
constexpr double TwipsPerInch = 1440.0;
constexpr double DefaultTwipsPerPixel = 15.0;

double twipsPerPixel(bool horizontal)
{
    // With no application object, or one without a GUI, there is no screen to ask, so the default
    // of 15 is used.
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    const QScreen *screen = app ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return DefaultTwipsPerPixel;
    const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    // 1440 / 96 DPI gives 15 twips per pixel; at 144 DPI, 10; a zero or negative DPI falls back to
    // 15.
    return dpi > 0 ? TwipsPerInch / dpi : DefaultTwipsPerPixel;
}
} // namespace

double TwipsPerPixelX() { return twipsPerPixel(true); }
double TwipsPerPixelY() { return twipsPerPixel(false); }

int TwipsToPixels(double twips, double twipsPerPixel)
{
    // lround rounds halves away from zero: 22.5 twips at 15 per pixel is 1.5, giving 2 pixels.
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

QRect TwipsRect(double left, double top, double width, double height)
{
    // Position and size are rounded separately, so the right edge is rounded width added to
    // rounded left.
    return {TwipsPoint(left, top), TwipsSize(width, height)};
}

QSize TwipsSize(double width, double height)
{
    return {TwipsToPixels(width, TwipsPerPixelX()), TwipsToPixels(height, TwipsPerPixelY())};
}

QPoint TwipsPoint(double left, double top)
{
    return {TwipsToPixels(left, TwipsPerPixelX()), TwipsToPixels(top, TwipsPerPixelY())};
}

} // namespace platform
