/*
 * Computes the top left corner for a window placed beside the main window, kept within the
 * screen's available area.
 */
#include "place_beside.h"

#include <algorithm>

namespace pv {

QPoint PlaceBeside(const QRect& main, const QSize& size, const QRect& available) {
    constexpr int kGap = 8;
    if (!available.isValid()) {
        // With no screen area known, the window goes to the right with the gap and no clamping.
        // The extra 1 is there because QRect::right is one less than left plus width.
        return main.topRight() + QPoint(kGap + 1, 0);
    }
    // With available.right 1919, main.right 999 and the gap of 8, rightRoom is 912. A window 900
    // wide therefore fits, at x 1008.
    const int rightRoom = available.right() - main.right() - kGap;
    const int leftRoom = main.left() - kGap - available.left();
    int x = 0;
    if (rightRoom >= size.width()) {
        x = main.right() + 1 + kGap;
    } else if (leftRoom >= size.width()) {
        x = main.left() - kGap - size.width();
    } else if (rightRoom >= leftRoom) {
        x = available.right() + 1 - size.width();
    } else {
        x = available.left();
    }
    // Inside the screen: a window larger than it keeps its top left corner on it.
    x = std::max(std::min(x, available.right() + 1 - size.width()), available.left());
    const int y =
        std::max(std::min(main.top(), available.bottom() + 1 - size.height()), available.top());
    return {x, y};
}

}  // namespace pv
