#pragma once

#include <QString>

namespace pv {

// The window font of one language, held as text and converted each time it is applied.
struct LanguageFontRow {
    QString name;
    QString charset;  // Windows character-set number: 0 ANSI, 134 GB2312, 136 Big5
    QString size;     // points
    QString style;    // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    QString color;    // "0x" + hexadecimal RGB
};

const LanguageFontRow& LanguageFontFor(int languageIndex);

struct LanguageFont {
    QString name;
    int charset = 0;
    int pointSize = 10;
    int style = 0;  // -1: leave the style as it is
    unsigned color = 0;
};

// Converts a row's texts; a style number outside 0..15 becomes -1.
LanguageFont ConvertFontRow(const LanguageFontRow& row);

}  // namespace pv
