/*
 * Implements the contrast formulas and picks a readable grey for disabled text: RelativeLuminance
 * linearises each sRGB channel and weights the three, ContrastRatio compares two luminances, and
 * WithReadableDisabledText tries all 256 greys against every background, keeping the one closest
 * in luminance to the style's disabled text.
 */
#include "disabled_text.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace pv {

namespace {

double Linear(double channel) {
    // The sRGB transfer curve: small values are scaled linearly, larger ones follow a 2.4 power;
    // for example, 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

constexpr QPalette::ColorRole kTextRoles[] = {QPalette::WindowText, QPalette::ButtonText,
                                              QPalette::Text};

}  // namespace

double RelativeLuminance(const QColor& colour) {
    const QColor c = colour.toRgb();
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The 0.05 added to each side keeps black from dividing by zero: black on white gives (1 +
    // 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette WithReadableDisabledText(QPalette palette, const QList<QColor>& otherBackgrounds) {
    QList<QColor> backgrounds = otherBackgrounds;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
        backgrounds.append(palette.color(QPalette::Disabled, role));
    }
    const double styleLuminance =
        RelativeLuminance(palette.color(QPalette::Disabled, QPalette::Text));
    // Of the greys that read on every background, the one nearest the style's own in lightness.
    QColor best;
    double bestDistance = std::numeric_limits<double>::max();
    for (int v = 0; v <= 255; ++v) {
        const QColor grey(v, v, v);
        bool reads = true;
        for (const QColor& b : backgrounds) {
            reads = reads && ContrastRatio(grey, b) >= kDisabledTextContrast;
        }
        const double distance = std::abs(RelativeLuminance(grey) - styleLuminance);
        if (reads && distance < bestDistance) {
            best = grey;
            bestDistance = distance;
        }
    }
    if (!best.isValid()) {
        return palette;  // backgrounds too far apart for one grey: leave the style's choice
    }
    // All three text roles get the same grey, so disabled labels, buttons and fields match.
    for (QPalette::ColorRole role : kTextRoles) {
        palette.setColor(QPalette::Disabled, role, best);
    }
    return palette;
}

}  // namespace pv
