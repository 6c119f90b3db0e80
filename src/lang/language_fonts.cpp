/*
 * Holds one font row per language as text and turns a row into numbers each time a font is
 * applied: LanguageFontFor picks the row, then ConvertFontRow parses it.
 */
#include "language_fonts.h"

#include <array>

#include "languages.h"

namespace pv {

const LanguageFontRow& LanguageFontFor(int languageIndex) {
    static const std::array<LanguageFontRow, kLanguageCount> rows = {{
        {QStringLiteral("MS Sans Serif"), QStringLiteral("0"), QStringLiteral("10"),
         QStringLiteral("0"), QStringLiteral("0x00000000")},
        {QString::fromUtf16(u"宋体"), QStringLiteral("134"), QStringLiteral("10"),
         QStringLiteral("0"), QStringLiteral("0x00000000")},
        {QString::fromUtf16(u"細明體"), QStringLiteral("136"), QStringLiteral("10"),
         QStringLiteral("0"), QStringLiteral("0x00000000")},
    }};
    // An index out of range takes English's row instead of reading past the array.
    if (languageIndex < 0 || languageIndex >= kLanguageCount) {
        languageIndex = kEnglish;
    }
    return rows[static_cast<size_t>(languageIndex)];
}

LanguageFont ConvertFontRow(const LanguageFontRow& row) {
    LanguageFont font;
    font.name = row.name;
    font.charset = row.charset.toInt() & 0xFF;
    font.pointSize = row.size.toInt();
    int style = row.style.toInt();
    font.style = (style >= 0 && style <= 15) ? style : -1;
    // The two-character prefix is skipped before reading hexadecimal, and text that does not parse
    // gives 0.
    font.color = row.color.mid(2).toUInt(nullptr, 16);
    return font;
}

}  // namespace pv
