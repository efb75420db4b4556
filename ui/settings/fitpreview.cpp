// SPDX-License-Identifier: MIT
#include "ui/settings/fitpreview.h"

#include <QPainter>

namespace fitpreview {

// The two flags decide first; with both set, fitMode 1 gives Cover and any other value gives
// WholePicture.
Mode ModeFor(bool fitToScreen, bool proportional, int fitMode)
{
    if (!fitToScreen)
        return Mode::Unscaled;
    if (!proportional)
        return Mode::Stretched;
    return fitMode == 1 ? Mode::Cover : Mode::WholePicture;
}

// tx and ty are twips per pixel and turn the pixel border into twips. With 15 each: width = 1065 −
// 60 + (4365 − 4395) + 15 = 990 and left = 4395 + 30 = 4425; height = 780 − 60 + (525 − 555) + 15
// = 705 and top = 555 + 30 = 585.
QRectF ScreenArea(double tx, double ty)
{
    // The screen is what lies inside the inner edge's border, which is drawn centred on its
    // outline; the outer edge sets how far the area reaches to the right and below.
    const QRectF &e0 = DisplayEdgeTwips[0];
    const QRectF &e1 = DisplayEdgeTwips[1];
    const double border = DisplayEdgeBorder[0];
    const double width = e0.width() - border * tx + (e1.left() - e0.left()) + tx;
    const double height = e0.height() - border * ty + (e1.top() - e0.top()) + ty;
    return {e0.left() + border * tx / 2, e0.top() + border * ty / 2, width, height};
}

// Every mode centres the sample in the screen area; only the size differs between modes.
Sample ComputeSample(Mode mode, QSizeF sampleSize, double tx, double ty)
{
    const QRectF area = ScreenArea(tx, ty);
    double width = 0;
    double height = 0;
    QString description;
    switch (mode) {
    case Mode::Unscaled:
        // With the 990 by 705 area and a 990 by 1290 sample, this gives 792 wide and 792 × 1290 /
        // 990 = 1032 high.
        width = 0.8 * area.width();
        height = width * sampleSize.height() / sampleSize.width();
        description = QStringLiteral("壁紙は元のサイズのまま表示されます");
        break;
    case Mode::Stretched:
        width = area.width();
        height = area.height();
        description = QStringLiteral("壁紙は画面のサイズにちょうど合うように変形されます");
        break;
    case Mode::WholePicture:
        // The sample is relatively taller than the screen, so its height decides.
        height = area.height();
        width = height * sampleSize.width() / sampleSize.height();
        description = QStringLiteral("壁紙は画面内に全て収まるように拡大・縮小されます");
        break;
    case Mode::Cover:
        width = area.width();
        height = width * sampleSize.height() / sampleSize.width();
        description = QStringLiteral("壁紙は画面全てを覆うように拡大・縮小されます");
        break;
    }
    // Offsets can be negative. In Cover with those sizes the height is 1290, so the top is 585 +
    // (705 − 1290) / 2 = 292.5, above the area.
    const double left = area.left() + (area.width() - width) / 2;
    const double top = area.top() + (area.height() - height) / 2;
    return {QRectF(left, top, width, height), description};
}

} // namespace fitpreview

PreviewShape::PreviewShape(QWidget *parent, QColor colour, int borderWidth, bool filled)
    : QWidget(parent), m_colour(colour), m_borderWidth(borderWidth), m_filled(filled)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A filled shape takes the rectangle as given. An outline widget grows by half the border up and
// left and by the rest down and right: a width of 7 gives (−3, −3, +4, +4).
void PreviewShape::setShapeRect(const QRect &rect)
{
    if (m_filled) {
        setGeometry(rect);
        return;
    }
    // The border straddles the outline: half of it outside, half inside.
    const int outside = m_borderWidth / 2;
    const int inside = m_borderWidth - outside;
    setGeometry(rect.adjusted(-outside, -outside, inside, inside));
}

// An outline is four bands b pixels wide. Top and bottom span the full width; the sides lie only
// between them, so no corner is painted twice.
void PreviewShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect all = rect();
    if (m_filled) {
        painter.fillRect(all, m_colour);
        return;
    }
    const int b = m_borderWidth;
    painter.fillRect(QRect(0, 0, all.width(), b), m_colour);
    painter.fillRect(QRect(0, all.height() - b, all.width(), b), m_colour);
    painter.fillRect(QRect(0, b, b, all.height() - 2 * b), m_colour);
    painter.fillRect(QRect(all.width() - b, b, b, all.height() - 2 * b), m_colour);
}
