/*
 * Checks the message HexLineFaultText builds from a ParseHexLine result: the lone-digit fault and
 * the closing rule in every language, no message for a valid line, and positions counted in
 * characters rather than UTF-16 units.
 */
#include "shell/hex_line_text.h"

#include <gtest/gtest.h>

#include "lang/captions.h"
#include "lang/languages.h"

namespace pv {
namespace {

TEST(HexLineText, NamesTheCharacterAndItsPositionInEveryLanguage) {
    // "41" is a whole byte, so the lone "4" after the space is the fault every language must
    // describe.
    const QString line = QString::fromUtf16(u"41 4");
    for (int language = 0; language < kLanguageCount; ++language) {
        const QString text = HexLineFaultText(line, ParseHexLine(line), language);
        // The lone-digit sentence takes the digit twice: plain as the first argument, and wrapped
        // in that language's quote marks as the second.
        EXPECT_TRUE(text.startsWith(LanguageTexts().strHexLoneDigit[language].arg(
            "4", LanguageTexts().strQuoted[language].arg("4"))))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(LanguageTexts().strHexRule[language])) << language;
    }
    EXPECT_TRUE(HexLineFaultText("41", ParseHexLine("41"), kEnglish).isEmpty());
}

// A character outside the basic plane is two UTF-16 units but one position, and is shown whole.
TEST(HexLineText, CountsPositionsInCharacters) {
    const QString smile = QString::fromUtf16(u"41\U0001F600");
    const HexLineResult r = ParseHexLine(smile);
    // errorIndex counts UTF-16 units, so the emoji after "4" (unit 0) and "1" (unit 1) sits at 2,
    // while the message counts characters from 1 and calls it position 3.
    ASSERT_EQ(r.errorIndex, 2);
    EXPECT_TRUE(HexLineFaultText(smile, r, kEnglish)
                    .startsWith(QString::fromUtf16(
                        u"The character \"\U0001F600\" at position 3 is not a hex digit.")));
    const QString after = QString::fromUtf16(u"\U0001F600 41");
    // The space after the number keeps a larger position such as 10 from passing.
    EXPECT_TRUE(HexLineFaultText(after, ParseHexLine(after), kEnglish).contains("position 1 "));
    const QString bell = QString::fromUtf16(u"41\u0007");
    // A bell character, which has no visible form, is named in the message by its code point.
    EXPECT_TRUE(HexLineFaultText(bell, ParseHexLine(bell), kEnglish).contains("(U+0007)"));
}

}  // namespace
}  // namespace pv
