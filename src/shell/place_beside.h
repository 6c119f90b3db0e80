#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace pv {

// Where a window of `size` (its frame) goes beside the main window's frame `main`: to its
// right, else to its left, each where the screen's `available` room takes it whole; else on
// the side with more room, as far out as the screen allows. Always inside the screen, as far
// as its size lets it.
QPoint PlaceBeside(const QRect& main, const QSize& size, const QRect& available);

}  // namespace pv
