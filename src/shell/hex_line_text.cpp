/*
 * Turns a refused hex line's error index into words for the user and shows them. HexLineFaultText
 * converts the UTF-16 index into a 1-based position as the user sees it, reads the character there
 * (joining a surrogate pair), and sorts it into a lone hex digit, a stray separator or a
 * non-digit. It then adds the rule text. RefuseHexLine shows that text in a box and afterwards
 * selects the offending character in the field, if the field still holds the same text.
 */
#include "hex_line_text.h"

#include <QLineEdit>

#include "lang/captions.h"
#include "plain_box.h"

namespace pv {

namespace {

// Only ASCII hex digits count; any other Unicode digit is reported as a non-digit.
bool IsHexDigit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
}

// A blank, a control character or another invisible one is named by its code as well, since
// its picture alone would tell nothing.
QString ShownCharacter(char32_t c, int language) {
    const QString one = QString::fromUcs4(&c, 1);
    const QString quoted = LanguageTexts().strQuoted[language].arg(one);
    const QChar::Category cat = QChar::category(c);
    const bool invisible = QChar::isSpace(c) || cat == QChar::Other_Control ||
                           cat == QChar::Other_Format || cat == QChar::Other_NotAssigned ||
                           cat == QChar::Other_Surrogate || cat == QChar::Other_PrivateUse;
    if (!invisible) {
        return quoted;
    }
    return quoted + QStringLiteral(" (U+") +
           QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, u'0') +
           QLatin1Char(')');
}

}  // namespace

QString HexLineFaultText(const QString& text, const HexLineResult& result, int language) {
    // A line that was read, or an index outside the text, gives empty text rather than reading
    // past the string.
    if (result.ok || result.errorIndex < 0 || result.errorIndex >= text.size()) {
        return {};
    }
    const LanguageTextTable& t = LanguageTexts();
    const qsizetype at = result.errorIndex;
    // Position in characters: a surrogate pair is one character on screen.
    int position = 1;
    // Each UTF-16 unit before the error counts once, except a low surrogate that follows a high
    // one. For example, if units 0 and 1 form one emoji and the error is at index 3, the position
    // is 1 + 2 = 3.
    for (qsizetype i = 0; i < at; ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())) {
            ++position;
        }
    }
    char32_t c = text.at(at).unicode();
    if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        c = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    }
    const LanguageText* what = &t.strHexNotDigit;
    // A refused hex digit is reported as a lone digit; a blank, tab, comma, hyphen or colon as a
    // stray mark; anything else as not a digit.
    if (IsHexDigit(c)) {
        what = &t.strHexLoneDigit;
    } else if (c == U' ' || c == U'\t' || c == U',' || c == U'-' || c == U':') {
        what = &t.strHexStrayMark;
    }
    return (*what)[language].arg(QString::number(position), ShownCharacter(c, language)) +
           QLatin1Char('\n') + t.strHexRule[language];
}

void RefuseHexLine(QWidget* parent, const LanguageText& message, const QString& text,
                   const HexLineResult& result, int language, QLineEdit* field) {
    ShowPlainBox(parent, LanguageTexts().strErrorCaption[language], message[language],
                 HexLineFaultText(text, result, language));
    // The index applies only to the text it was computed from, so nothing is selected if the field
    // now shows other text. A high surrogate selects two units, so the whole character is typed
    // over.
    if (field && field->text() == text && result.errorIndex >= 0 &&
        result.errorIndex < text.size()) {
        field->setFocus();
        field->setSelection(result.errorIndex,
                            text.at(result.errorIndex).isHighSurrogate() ? 2 : 1);
    }
}

}  // namespace pv
