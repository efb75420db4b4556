// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QString>

#include "platform/twips.h"

class QWidget;

// How every window of the program is built. Windows are laid out in twips (1/1440 inch), the
// unit their places and sizes are written in, for a 9-point face:
//
//     MyForm::MyForm(QWidget *parent) : QDialog(parent)
//     {
//         form::InitForm(this);                          // the program's font, first
//         setFixedSize(platform::TwipsSize(6285, 6240));  // window size in twips
//         btOK = form::Place(new QPushButton(QStringLiteral("O&K"), this), 4800, 240, 1275, 345);
//         ...
//
// Place a parent before its children: a check box or option button that grows is kept
// inside its parent's width.
namespace form {

// The program's face: IPAPGothic, a proportional Japanese Gothic, ahead of the desktop's own
// families, which stay as the fallback. Made the application font, so menus, tips and message
// boxes share the face with the windows (one font file in memory). Repeated calls do nothing.
void ApplyProgramFont();

// Gives a window the program's face at 9 points, the size its twips were measured for (a
// larger desktop font, or one with full-width kana only, would clip the longer captions).
// Call it before creating the controls, so they inherit it.
void InitForm(QWidget *window);

// Places a control at a place and size in twips, relative to its parent. Captions of check
// boxes and option buttons can need more room than the layout gave them: such a control grows
// evenly up and down, so its text stays on the line it was meant for, and to the right as far
// as its parent allows.
void PlaceWidget(QWidget *control, double left, double top, double width, double height);

template<typename W>
W *Place(W *control, double left, double top, double width, double height)
{
    PlaceWidget(control, left, top, width, height);
    return control;
}

// A control of the kind that takes a caption (button, check box, option button), with its tip.
template<typename W>
W *Make(QWidget *parent, const QString &text, const QString &toolTip)
{
    auto *control = new W(text, parent);
    if (!toolTip.isEmpty())
        control->setToolTip(toolTip);
    return control;
}

// A rectangle in twips (left, top, width, height) in pixels; for drawn shapes and previews.
inline QRect Rect(const QRectF &twips)
{
    return platform::TwipsRect(twips.left(), twips.top(), twips.width(), twips.height());
}

} // namespace form
