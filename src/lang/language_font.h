#pragma once

#include <QColor>
#include <QFont>

namespace pv {

// The window font of a language, built on `base` (whose style stays when the language's style
// number is out of range). Where the named family is missing, an installed family that covers
// the language's script stands in.
QFont FontForLanguage(int languageIndex, const QFont& base);
QColor LanguageFontColor(int languageIndex);

// The window's font before any language is applied.
QFont DesignTimeFont();
// The receive views' own font: always fixed pitch, 10 points.
QFont FixedPitchFont();

}  // namespace pv
