#pragma once

#include <QColor>
#include <QList>
#include <QPalette>

namespace pv {

// Relative luminance of an sRGB colour as contrast guidelines define it: 0 black, 1 white.
double RelativeLuminance(const QColor& colour);
// The contrast of two colours as those guidelines define it, from 1 (the same) to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast disabled text keeps against any background it is drawn on.
constexpr double kDisabledTextContrast = 3.0;

// `palette` with its disabled text roles (window, button and field text) set to one grey that
// reads at kDisabledTextContrast or better on the palette's own disabled backgrounds and on
// each of `otherBackgrounds` (colours given to single controls later), and is otherwise as
// close to the style's disabled text as it can be, so disabled still looks disabled.
QPalette WithReadableDisabledText(QPalette palette, const QList<QColor>& otherBackgrounds);

}  // namespace pv
