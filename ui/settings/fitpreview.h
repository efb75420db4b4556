// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

// The small monitor in the fit options frame: where the sample picture goes for each choice.
// Places are in twips relative to the frame.
namespace fitpreview {

inline constexpr QRectF DisplayFrontTwips{4335, 495, 1170, 885};
inline constexpr QRectF DisplayEdgeTwips[2] = {{4395, 555, 1065, 780}, {4365, 525, 1095, 810}};
inline constexpr QRectF SampleImageTwips{4425, 300, 990, 1290};
inline constexpr QRectF BackGroundTwips{4335, 540, 1170, 825};

// Border widths in pixels.
inline constexpr int DisplayFrontBorder = 7;
inline constexpr int DisplayEdgeBorder[2] = {4, 4};

enum class Mode {
    Unscaled,     // no fitting: the picture at its own size
    Stretched,    // fitting without keeping the aspect ratio
    WholePicture, // keeping the ratio, all of the picture visible
    Cover,        // keeping the ratio, the screen covered
};

Mode ModeFor(bool fitToScreen, bool proportional, int fitMode);

struct Sample
{
    QRectF place; // twips, fractional
    QString description;
};

// The screen area inside the edge drawing, in twips, for tx and ty twips per pixel.
QRectF ScreenArea(double tx, double ty);

// Where the sample goes and what its tooltip says. sampleSize is the reference size of the
// sample in twips; it fixes the aspect ratio.
Sample ComputeSample(Mode mode, QSizeF sampleSize, double tx, double ty);

} // namespace fitpreview

// A rectangle of the monitor drawing: an outline of a given colour and width in pixels,
// centred on the rectangle's edge, or a solid filled rectangle. It lets the mouse through,
// so the sample below keeps its tooltip.
class PreviewShape : public QWidget
{
    Q_OBJECT
public:
    PreviewShape(QWidget *parent, QColor colour, int borderWidth, bool filled);
    // Places the shape by its rectangle in pixels of the parent.
    void setShapeRect(const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    int m_borderWidth;
    bool m_filled;
};
