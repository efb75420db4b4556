// SPDX-License-Identifier: MIT
#include "ui/layout/browsergeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Room left and right of the grid (names shown) and below it.
constexpr int NameRoomX = 16;
constexpr int NameRoomY = 8;

// Spreads the width left over after the thumbnails across columns + 1 gaps. For example, 500
// pixels and 6 columns give (500 - 480) / 7 ≈ 2.86, rounded to 3.
double GapFor(int scrollLeft, int columns)
{
    // A division of whole pixels gives whole pixels.
    return std::nearbyint(double(scrollLeft - columns * ThumbnailWidth) / (columns + 1));
}

} // namespace

bool GridFitsClient(QSize client, int scrollBarWidth, bool showNames)
{
    const int roomX = showNames ? NameRoomX : 0;
    const int roomY = showNames ? NameRoomY : 0;
    return ThumbnailWidth + scrollBarWidth + roomX <= client.width()
           && ThumbnailHeight + roomY <= client.height();
}

GridGeometry ComputeThumbnailGrid(int scrollLeft, int scrollHeight, int labelHeight,
                                  bool showNames, int count)
{
    GridGeometry grid;
    // Fits as many whole thumbnails as possible, with at least one column even in a narrower area.
    grid.columns = std::max(1, scrollLeft / ThumbnailWidth);
    grid.gapX = GapFor(scrollLeft, grid.columns);
    if (showNames) {
        // A label spans a thumbnail plus one gap, so with gaps under 8 one column is dropped. For
        // 500 pixels, 6 columns give a gap of 3; 5 columns give 16.67, rounded to 17.
        if (grid.gapX < 8 && grid.columns > 1) {
            --grid.columns;
            grid.gapX = GapFor(scrollLeft, grid.columns);
        }
        int pitchY = ThumbnailHeight + labelHeight;
        grid.marginY = 8;
        // Rows fit below the 8-pixel top margin. Leftover height is spread over the rows only when
        // each row gains at least one pixel; with 3 rows and 10 left over, the pitch grows by 3.
        grid.rows = std::max(1, (scrollHeight - 8) / pitchY);
        const int leftover = scrollHeight - 8 - grid.rows * pitchY;
        if (leftover > grid.rows)
            pitchY += leftover / grid.rows;
        grid.pitchY = pitchY;
    } else {
        // Without names, rows are 1 pixel apart below a 1-pixel margin.
        grid.pitchY = ThumbnailHeight + 1;
        grid.marginY = 1;
        grid.rows = std::max(1, (scrollHeight - 1) / (ThumbnailHeight + 1));
    }
    grid.pitchX = ThumbnailWidth + grid.gapX;

    // C++ division truncates toward zero, so an empty set gives 0 here.
    int last = ((count - 1) / grid.columns) * grid.columns;
    if (grid.columns * grid.rows < count)
        last -= (grid.rows - 1) * grid.columns;
    grid.scrollMaximum = std::max(0, last);
    grid.smallChange = grid.columns;
    grid.largeChange = grid.columns * grid.rows;
    return grid;
}

int GridViewEnd(const GridGeometry &grid, int first, bool showNames, int count)
{
    // With names hidden, one more row is counted; the result is clamped to [0, count].
    const int end = first + grid.columns * grid.rows + (showNames ? 0 : grid.columns);
    return std::clamp(end, 0, std::max(0, count));
}

bool GridShowsWholly(const GridGeometry &grid, int first, int index)
{
    // Only full rows count, so the extra partial row gives false.
    return index >= first && index < first + grid.columns * grid.rows;
}

QPoint ThumbnailPlace(const GridGeometry &grid, int first, int index)
{
    const int k = index - first;
    // Negative offsets (above the view) still land on whole rows above it.
    const int row = k >= 0 ? k / grid.columns : -((-k + grid.columns - 1) / grid.columns);
    const int column = k - row * grid.columns;
    return QPoint(int(std::nearbyint(column * grid.pitchX + grid.gapX)),
                  int(std::nearbyint(row * grid.pitchY + grid.marginY)));
}

QRect NameLabelRect(const GridGeometry &grid, int first, int index, int labelHeight)
{
    const QPoint place = ThumbnailPlace(grid, first, index);
    // The label is centred under its thumbnail with half a gap on each side, so neighbouring
    // labels meet.
    return QRect(int(std::nearbyint(place.x() - grid.gapX / 2)), place.y() + ThumbnailHeight,
                 int(std::nearbyint(ThumbnailWidth + grid.gapX)), labelHeight);
}

int ScrollValueShowing(int index, int value, int rowLength, int page, int maximum)
{
    // Forces rowLength to at least 1 so the divisions are always defined.
    rowLength = std::max(1, rowLength);
    if (index < value)
        return (index / rowLength) * rowLength;
    // Scrolls so that the row holding `index` becomes the page's last row, capped at `maximum`.
    // With rows of 5, a page of 15 and index 23, the result is 25 - 15 = 10.
    if (index >= value + page)
        return std::min((index / rowLength + 1) * rowLength - page, maximum);
    return value;
}

int SelectionTarget(SelectionKey key, int selected, int count, int rowLength, int page)
{
    int target = selected;
    switch (key) {
    case SelectionKey::PageUp: target = selected - page; break;
    case SelectionKey::PageDown: target = selected + page; break;
    case SelectionKey::End: target = count - 1; break;
    case SelectionKey::Home: target = 0; break;
    case SelectionKey::Left: target = selected - 1; break;
    case SelectionKey::Up: target = selected - rowLength; break;
    case SelectionKey::Right: target = selected + 1; break;
    case SelectionKey::Down: target = selected + rowLength; break;
    }
    // With count 0, the result is -1.
    target = std::max(target, 0);
    return std::min(target, count - 1);
}

int StripColumnWidth(const FrameMetrics &frame, int scrollBarWidth, bool showNames)
{
    const int a = showNames ? 8 : 0;
    // Adds a frame on both sides, and 8 pixels of name room on both sides when names are shown.
    return 2 * frame.frameX + ThumbnailWidth + 2 * a + scrollBarWidth;
}

int StripRowHeight(const FrameMetrics &frame, int labelHeight, bool showNames)
{
    const int b = showNames ? labelHeight + 8 : 2;
    // One frame thickness only: the strip's lower frame overlaps the name room.
    return frame.caption + frame.frameY + ThumbnailHeight + b;
}

int PlacementFromStored(double storedValue)
{
    // NaN and infinity give the whole work area.
    if (!std::isfinite(storedValue))
        return PlaceFull;
    const double rounded = std::nearbyint(storedValue);
    // Only an exact match after rounding counts, so 1 and any other value give full.
    for (int placement : {PlaceTop, PlaceBottom, PlaceLeft, PlaceRight})
        if (rounded == placement)
            return placement;
    return PlaceFull;
}

QRect PlacementRect(int placement, QRect workArea, int columnWidth, int rowHeight)
{
    switch (placement) {
    case PlaceTop:
        return QRect(workArea.left(), workArea.top(), workArea.width(), rowHeight);
    case PlaceBottom:
        return QRect(workArea.left(), workArea.top() + workArea.height() - rowHeight,
                     workArea.width(), rowHeight);
    case PlaceLeft:
        return QRect(workArea.left(), workArea.top(), columnWidth, workArea.height());
    case PlaceRight:
        // The right strip is anchored at the work area's right edge, and the bottom strip likewise
        // at its bottom edge.
        return QRect(workArea.left() + workArea.width() - columnWidth, workArea.top(),
                     columnWidth, workArea.height());
    default:
        return workArea;
    }
}
