#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of the given size goes beside another so as to hide as
// little of it as the screen allows: right of it, left, below or above
// where there is room, else wherever it covers the least. All rectangles in
// the same coordinates, frames included.
QPoint PlaceBeside(const QRect& other, const QSize& size, const QRect& screen);
