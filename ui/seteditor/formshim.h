// SPDX-License-Identifier: MIT
#pragma once
// Temporary: until the shared form helper is in.
#include <QCheckBox>
#include <QFont>
#include <QRadioButton>
#include <QWidget>

#include "platform/twips.h"

namespace form {
// Sets a 9-point font on the window and puts one fixed family in front of the window's existing
// families, so those still serve as fallbacks for characters the first one lacks.
inline void InitForm(QWidget *window)
{
    QFont f = window->font();
    f.setPointSize(9);
    f.setFamilies(QStringList{QStringLiteral("IPAPGothic")} + f.families());
    window->setFont(f);
}
// Converts the twips rectangle to pixels. Check boxes and radio buttons grow to their size hint:
// the missing height is split around the centre (5 extra gives 2 above, 3 below). The width grows
// up to the parent's width minus the left edge and 4 pixels, and never below the width given. This
// reads the control's parent, so the control needs one.
inline void PlaceWidget(QWidget *control, double left, double top, double width, double height)
{
    QRect rect = platform::TwipsRect(left, top, width, height);
    if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control)) {
        const QSize needed = control->sizeHint();
        if (needed.height() > rect.height()) {
            const int extra = needed.height() - rect.height();
            rect.adjust(0, -extra / 2, 0, extra - extra / 2);
        }
        const int room = control->parentWidget()->width() - rect.left() - 4;
        if (needed.width() > rect.width())
            rect.setWidth(qMin(needed.width(), qMax(room, rect.width())));
    }
    control->setGeometry(rect);
}
// Places like PlaceWidget and hands the control back with its own type, so creating and placing
// fit in one expression.
template<typename W>
W *Place(W *control, double left, double top, double width, double height)
{
    PlaceWidget(control, left, top, width, height);
    return control;
}
} // namespace form
