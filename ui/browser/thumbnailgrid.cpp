// SPDX-License-Identifier: MIT
#include "ui/browser/thumbnailgrid.h"

#include <algorithm>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "core/strings.h"

namespace {

// Returned by Notice only when the entry list is empty and SetEmpty was given NoPictures.
const QString NoPicturesText = QStringLiteral("このセットには画像がありません");
// The set's folder (or its archive) did not answer while the list was read.
const QString NoAnswerText = QStringLiteral("フォルダーが応答しません。");

// An excluded picture shows through a grey wash at its own size: faded whatever its colours
// (a white picture turns grey, a dark one light), still recognisable, never taken for blank.
const QColor ExcludedWash(160, 160, 160);
// The opacity of the picture drawn over the wash. paintEvent sets it back to 1.0 after each
// thumbnail, so the labels and the next thumbnail draw at full strength.
constexpr qreal ExcludedOpacity = 0.4;

// A picture that could not be read: a grey frame with a red cross in the middle, so that it
// does not pass for a white picture or one still loading.
void DrawUnreadableMark(QPainter &painter, const QRect &place)
{
    painter.save();
    painter.setPen(QPen(Qt::gray, 1));
    painter.setBrush(Qt::NoBrush);
    // The frame is shrunk by one pixel on the right and bottom so that the 1-pixel pen keeps those
    // lines inside the place.
    painter.drawRect(place.adjusted(0, 0, -1, -1));
    // Each arm reaches a sixth of the shorter side from the centre, so the cross spans a third of
    // it. On an 80 x 60 place, half is 10 and the cross is 20 pixels wide.
    const int half = std::min(place.width(), place.height()) / 6;
    const QPoint centre = place.center();
    painter.setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPoint(-half, -half), centre + QPoint(half, half));
    painter.drawLine(centre + QPoint(-half, half), centre + QPoint(half, -half));
    painter.restore();
}

// Converts the button to the number ThumbnailPressed carries: left is 1, right is 2, and every
// other button gives 4.
int ButtonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    default: return 4;
    }
}

} // namespace

// Holds a reference to the caller's vector, which must outlive the widget; the next paint sees
// changes to it. WA_OpaquePaintEvent holds because paintEvent first fills its whole update
// rectangle with white.
ThumbnailGrid::ThumbnailGrid(const std::vector<ThumbnailEntry> &entries, QWidget *parent)
    : QWidget(parent), m_entries(entries)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

// `first` and `end` bound the laid-out indexes as [first, end). The whole widget repaints because
// every place may have moved.
void ThumbnailGrid::SetLayout(const GridGeometry &grid, int first, int end, bool showNames,
                              int labelHeight)
{
    m_grid = grid;
    m_first = first;
    m_end = end;
    m_showNames = showNames;
    m_labelHeight = labelHeight;
    update();
}

void ThumbnailGrid::SetSelection(int index, bool frameShown)
{
    // If the index and frame state are unchanged, there is nothing to repaint.
    if (index == m_selected && frameShown == m_frameShown)
        return;
    // Repaints the old thumbnail to erase its frame, then the new one. An index outside [first,
    // end) has nothing on screen to repaint.
    if (m_selected >= m_first && m_selected < m_end)
        update(ThumbnailRect(m_selected));
    m_selected = index;
    m_frameShown = frameShown;
    if (m_selected >= m_first && m_selected < m_end)
        update(ThumbnailRect(m_selected));
}

void ThumbnailGrid::SetEmpty(Empty why)
{
    if (why == m_empty)
        return;
    m_empty = why;
    update();
}

// Any entry at all means no notice. NotSaid also gives an empty string, which paintEvent treats as
// nothing to draw.
QString ThumbnailGrid::Notice() const
{
    if (!m_entries.empty())
        return QString();
    switch (m_empty) {
    case Empty::NoPictures: return NoPicturesText;
    case Empty::NoAnswer: return NoAnswerText;
    case Empty::NotSaid: break;
    }
    return QString();
}

void ThumbnailGrid::UpdateThumbnail(int index)
{
    // A thumbnail outside the laid-out range finishes loading without a repaint.
    if (index >= m_first && index < m_end)
        update(ThumbnailRect(index));
}

QRect ThumbnailGrid::ThumbnailRect(int index) const
{
    return QRect(ThumbnailPlace(m_grid, m_first, index), QSize(ThumbnailWidth, ThumbnailHeight));
}

int ThumbnailGrid::ThumbnailAt(QPoint at) const
{
    // Scans only the laid-out range, and thumbnails do not overlap. A point on a name label or in
    // a gap gives -1.
    for (int i = m_first; i < m_end; ++i)
        if (ThumbnailRect(i).contains(at))
            return i;
    return -1;
}

void ThumbnailGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setPen(palette().color(QPalette::WindowText));
    // Also stops at the vector's size, so an `end` beyond the list is never read.
    for (int i = m_first; i < m_end && i < int(m_entries.size()); ++i) {
        const QRect place = ThumbnailRect(i);
        const ThumbnailEntry &entry = m_entries[std::size_t(i)];
        // For an excluded entry, the grey wash is drawn first and the picture or unreadable mark
        // follows at reduced opacity.
        if (place.intersects(event->rect()) && entry.excluded) {
            painter.fillRect(place, ExcludedWash);
            painter.setOpacity(ExcludedOpacity);
        }
        // A null image that is not marked unreadable leaves the place white.
        if (place.intersects(event->rect()) && !entry.image.isNull())
            painter.drawImage(place, entry.image);
        else if (place.intersects(event->rect()) && entry.unreadable)
            DrawUnreadableMark(painter, place);
        // Reset for every thumbnail, so the fade never spreads to the label or the next picture.
        painter.setOpacity(1.0);
        if (!m_showNames)
            continue;
        const QRect label = NameLabelRect(m_grid, m_first, i, m_labelHeight);
        if (!label.intersects(event->rect()))
            continue;
        // The clip keeps wrapped text from running into the next row. The restore also drops the
        // disabled pen set for an excluded entry.
        painter.save();
        painter.setClipRect(label);
        if (entry.excluded)
            painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                         UnescapeAmpersands(entry.caption));
        painter.restore();
    }
    if (const QString notice = Notice(); !notice.isEmpty())
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         notice);
    // Painted after all thumbnails so the frame lies on top. A 4-wide pen centred on a rectangle
    // inset by 2 covers exactly the outer 4 pixels of the thumbnail.
    if (m_frameShown && m_selected >= m_first && m_selected < m_end) {
        // A 4-pixel red border drawn inside the thumbnail's rectangle.
        painter.setPen(QPen(Qt::red, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(ThumbnailRect(m_selected)).adjusted(2, 2, -2, -2));
    }
}

void ThumbnailGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int index = ThumbnailAt(at);
    // A press on a thumbnail is reported with any button, so only presses outside thumbnails can
    // ask for the menu.
    if (index >= 0) {
        Q_EMIT ThumbnailPressed(index, ButtonNumber(event->button()));
        return;
    }
    // Name labels and the free area answer the right button only.
    if (event->button() == Qt::RightButton)
        Q_EMIT MenuRequested(event->globalPosition().toPoint());
}

void ThumbnailGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int index = ThumbnailAt(event->position().toPoint());
    // A double click outside the thumbnails does nothing, not even open the menu.
    if (index < 0)
        return;
    // Qt delivers the second press of a quick double click here instead of as a press, so a
    // non-left double click is passed on as that press.
    if (event->button() == Qt::LeftButton)
        Q_EMIT ThumbnailDoubleClicked(index);
    else
        mousePressEvent(event);
}

bool ThumbnailGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = ThumbnailAt(help->pos());
        // With names shown under the pictures no tip is needed.
        if (!m_showNames && index >= 0 && index < int(m_entries.size()))
            QToolTip::showText(help->globalPos(),
                               UnescapeAmpersands(m_entries[std::size_t(index)].caption), this,
                               ThumbnailRect(index));
        else
            QToolTip::hideText();
        // Accepted in both branches, so QWidget's own tooltip handling never runs.
        return true;
    }
    return QWidget::event(event);
}
