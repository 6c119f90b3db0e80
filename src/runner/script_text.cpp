/*
 * Text helpers for the script reader: trimming blanks and tabs, cutting off a '#' comment, reading
 * hex digit values, and quoting a piece of a line for messages. Quoted relies on Shortened, which
 * decodes only a bounded prefix of the bytes, so a very long line costs no more than a short one.
 */
#include "script_text.h"

#include "script.h"
#include "views/hex_text.h"

namespace pv::run::detail {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray Trimmed(const QByteArray& s) {
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && IsBlank(s[a])) {
        ++a;
    }
    while (b > a && IsBlank(s[b - 1])) {
        --b;
    }
    return s.mid(a, b - a);
}

QByteArray BeforeComment(const QByteArray& s) {
    const qsizetype hash = s.indexOf('#');
    return hash < 0 ? s : s.left(hash);
}

int HexDigit(char c) {
    return HexDigitValue(static_cast<unsigned char>(c));
}

QString Shortened(const QByteArray& s, bool* more) {
    // A UTF-8 character takes at most four bytes, so 4 * kQuotedChars bytes are enough to hold
    // kQuotedChars characters.
    const QString text = QString::fromUtf8(s.left(4 * kQuotedChars));
    qsizetype end = 0;
    for (int chars = 0; end < text.size() && chars < kQuotedChars; ++chars) {
        // A surrogate pair counts as one character, so a cut never splits it.
        end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    }
    *more = end < text.size() || s.size() > 4 * kQuotedChars;
    return text.left(end);
}

QString Quoted(const QByteArray& s) {
    bool more = false;
    const QString shown = Shortened(s, &more);
    return QLatin1Char('\'') + shown + (more ? QStringLiteral("...'") : QStringLiteral("'"));
}

}  // namespace pv::run::detail
