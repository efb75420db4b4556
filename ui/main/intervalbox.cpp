// SPDX-License-Identifier: MIT
#include "ui/main/intervalbox.h"

#include <algorithm>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

namespace {

// The pixels a line edit keeps around its text: frame, Qt's own margin of 2 on each side
// (not exposed as a metric), text margins, and the cursor.
int TextOverhead(const QLineEdit *box)
{
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.rect = box->rect();
    frame.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
    frame.state |= QStyle::State_Sunken;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box);
    const QMargins margins = box->textMargins();
    return box->width() - contents.width() + 2 * 2 + margins.left() + margins.right()
           + box->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, box);
}

} // namespace

void FitIntervalBox(QLineEdit *box, const QCheckBox *caption, const QString &blankStart,
                    const QString &widest)
{
    QStyleOptionButton option;
    option.initFrom(caption);
    option.text = caption->text();
    const QStyle *style = caption->style();
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, caption);
    const QRect text = style->subElementRect(QStyle::SE_CheckBoxContents, &option, caption);
    const int left = std::max(box->x(), caption->x() + indicator.right() + 2);
    const int wordsStart = caption->x() + text.left()
                           + caption->fontMetrics().horizontalAdvance(blankStart);
    // One pixel of the caption's blank stays between the box and the words.
    const int width = std::max(box->width(), wordsStart - 1 - left);
    box->setGeometry(left, box->y(), width, box->height());

    const int room = width - TextOverhead(box);
    QFont font = box->font();
    const auto fits = [&] { return QFontMetrics(font).horizontalAdvance(widest) <= room; };
    // Bold first, as the layout wants it; then lighter, then smaller, down to 6 points.
    if (!fits()) {
        font.setBold(false);
        while (!fits() && font.pointSizeF() > 6.0)
            font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    box->setFont(font);
}
