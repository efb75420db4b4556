// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include "engine/thumbnailsize.h"

// The thumbnail browser's arithmetic, kept free of windows so it can be checked on its own:
// the grid of 80 x 60 thumbnails, the scroll ranges, the selection moves and the sizes of
// the screen-edge strips. All values are pixels.

struct GridGeometry
{
    int columns = 1;
    int rows = 1;
    double gapX = 0;
    double marginY = 8;
    double pitchX = ThumbnailWidth;
    double pitchY = ThumbnailHeight;
    // The scroll bar: its maximum (first index of the last full page), one row, one page.
    int scrollMaximum = 0;
    int smallChange = 1;
    int largeChange = 1;
};

// False when the client area is too small for one thumbnail; the grid then keeps its
// previous layout.
bool GridFitsClient(QSize client, int scrollBarWidth, bool showNames);

// The grid left of the scroll bar (`scrollLeft` its left edge) and as high as the scroll bar,
// for `count` thumbnails whose name labels are `labelHeight` high.
GridGeometry ComputeThumbnailGrid(int scrollLeft, int scrollHeight, int labelHeight,
                                  bool showNames, int count);

// The indexes placed for scroll value `first`: [first, end), end at most `count`. With names
// hidden one further, partly visible row is laid out too.
int GridViewEnd(const GridGeometry &grid, int first, bool showNames, int count);

// True when `index` lies on the rows fully shown from `first` on.
bool GridShowsWholly(const GridGeometry &grid, int first, int index);

// Top left of the thumbnail `index` when the grid shows `first` first, and its name label.
QPoint ThumbnailPlace(const GridGeometry &grid, int first, int index);
QRect NameLabelRect(const GridGeometry &grid, int first, int index, int labelHeight);

// The scroll value that brings `index` into view, `value` the current one.
int ScrollValueShowing(int index, int value, int rowLength, int page, int maximum);

// Keys that move the selection.
enum class SelectionKey { PageUp, PageDown, End, Home, Left, Up, Right, Down };
// The thumbnail a key selects; clamped to 0 first, then to count - 1.
int SelectionTarget(SelectionKey key, int selected, int count, int rowLength, int page);

// What the window frame takes, in pixels: one side's frame width and height, the caption.
struct FrameMetrics
{
    int frameX = 0;
    int frameY = 0;
    int caption = 0;
};

// The outer size of the one-column strip (its width) and of the one-row strip (its height).
int StripColumnWidth(const FrameMetrics &frame, int scrollBarWidth, bool showNames);
int StripRowHeight(const FrameMetrics &frame, int labelHeight, bool showNames);

// Placements: 0 the whole work area, 2 top, 3 bottom, 4 left, 5 right edge.
enum Placement : int {
    PlaceFull = 0,
    PlaceTop = 2,
    PlaceBottom = 3,
    PlaceLeft = 4,
    PlaceRight = 5
};
// A stored placement rounded to the nearest whole number; anything but 0, 2, 3, 4, 5 is full.
int PlacementFromStored(double storedValue);

// The outer window rectangle (frame included) of a placement in the work area.
QRect PlacementRect(int placement, QRect workArea, int columnWidth, int rowHeight);
