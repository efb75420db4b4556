// SPDX-License-Identifier: MIT
#include "ui/forms/form.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QRadioButton>

namespace form {

namespace {
const QString ProgramFamily = QStringLiteral("IPAPGothic");
constexpr int FormPointSize = 9;
// A group box draws its border line inside its last pixels: a grown caption stops this far
// from its parent's right edge, so it never runs into that line.
constexpr int BorderClearance = 4;
} // namespace

void ApplyProgramFont()
{
    QFont font = QApplication::font();
    if (font.families().value(0) == ProgramFamily)
        return;
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    families.removeAll(ProgramFamily);
    families.prepend(ProgramFamily);
    font.setFamilies(families);
    QApplication::setFont(font);
}

void InitForm(QWidget *window)
{
    ApplyProgramFont();
    QFont font = QApplication::font();
    font.setPointSize(FormPointSize);
    window->setFont(font);
}

void PlaceWidget(QWidget *control, double left, double top, double width, double height)
{
    QRect rect = platform::TwipsRect(left, top, width, height);
    const bool option = qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control);
    if (option) {
        const QSize needed = control->sizeHint();
        if (needed.height() > rect.height()) {
            const int extra = needed.height() - rect.height();
            rect.adjust(0, -extra / 2, 0, extra - extra / 2);
        }
        if (needed.width() > rect.width() && control->parentWidget()) {
            const int room = control->parentWidget()->width() - rect.left() - BorderClearance;
            rect.setWidth(std::min(needed.width(), std::max(room, rect.width())));
        }
    }
    control->setGeometry(rect);
}

} // namespace form
