// SPDX-License-Identifier: MIT
#include "engine/fit.h"

#include <cfenv>
#include <cmath>

#include <QPainter>

#include "core/settings.h"

namespace {

// Nearest integer with halves going to the even neighbour (12.5 -> 12, 13.5 -> 14).
int R(double x)
{
    const int saved = std::fegetround();
    // Switching to nearest and back leaves the caller's rounding mode as it was, while nearbyint
    // follows the current mode.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(x);
    std::fesetround(saved);
    return static_cast<int>(rounded);
}

} // namespace

FitResult ComputeFit(QSize picture, QSize screen, bool proportional, FitMode mode)
{
    const double W = picture.width();
    const double H = picture.height();
    const double PW = screen.width();
    const double PH = screen.height();
    FitResult fit;
    fit.destination = screen;
    fit.source = QRect(0, 0, R(W), R(H));
    // A picture without pixels has no ratio; it is copied as it is.
    if (!proportional || W <= 0 || H <= 0 || PW <= 0 || PH <= 0)
        return fit;

    const double screenRatio = PH / PW;
    // Shapes are compared as height over width. A 4000x3000 picture (0.75) on a 1920x1080 screen
    // (0.5625) counts as taller.
    const bool taller = screenRatio < H / W; // equal ratios are not taller
    if (mode == FitMode::WholePicture) {
        if (taller)
            fit.destination = QSize(R(PH * W / H), static_cast<int>(PH));
        else
            fit.destination = QSize(static_cast<int>(PW), R(PW * H / W));
    } else if (taller) {
        const int srcW = R(W);
        // Cover takes the full width and a screen-shaped band of height. Example: R(4000 * 0.5625)
        // = 2250 rows starting at R(375) = 375.
        const int srcH = R(srcW * screenRatio);
        fit.source = QRect(0, R((H - srcH) / 2), srcW, srcH);
    } else {
        const int srcH = R(H);
        // This is the same for a wider picture: the full height and a centred column as wide as
        // the screen's shape needs.
        const int srcW = R(srcH / screenRatio);
        fit.source = QRect(R((W - srcW) / 2), 0, srcW, srcH);
    }
    return fit;
}

FitResult ComputeFitFromSettings(QSize picture, QSize screen)
{
    return ComputeFit(picture, screen, ProportionalFitSetting(), FitModeSetting());
}

QImage DrawFit(const QImage &picture, const FitResult &fit)
{
    return DrawFit(picture, QRectF(fit.source), fit.destination);
}

QImage DrawFit(const QImage &picture, const QRectF &source, QSize destination)
{
    // An empty destination gives a null image, not a zero-sized one.
    if (destination.isEmpty())
        return {};
    QImage fitted(destination, QImage::Format_RGB32);
    // Any transparent parts of the picture come out over black.
    fitted.fill(Qt::black);
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(destination)), picture, source);
    painter.end();
    return fitted;
}
