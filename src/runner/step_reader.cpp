#include "step_reader.h"

#include "script.h"
#include "script_text.h"

namespace pv::run::detail {

std::optional<int> LineReader::Number(const QByteArray& word, const char* what) {
    // Every character must be a digit, so a sign, a blank or an empty word is refused. The
    // 10-digit cap keeps toLongLong in range before the kMaxNumber check.
    bool digits = !word.isEmpty() && word.size() <= 10;
    for (char c : word) {
        digits = digits && c >= '0' && c <= '9';
    }
    const qlonglong value = digits ? word.toLongLong() : -1;
    if (!digits || value > kMaxNumber) {
        Fail(QStringLiteral("bad number %1 for %2: a whole number from 0 to %3 is expected")
                 .arg(Quoted(word), QLatin1String(what))
                 .arg(kMaxNumber));
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Returns 0 on a fault as well, so the caller must check Failed() and not the value.
int LineReader::OnlyNumber(const char* what, const char* missing) {
    const QByteArray arg = Trimmed(BeforeComment(rest_));
    if (arg.isEmpty()) {
        Fail(QLatin1String(missing));
        return 0;
    }
    return Number(arg, what).value_or(0);
}

// Example "OK  within 500": the last word is "500" and `before` is "OK  within". That ends in
// "within" after a blank, so `text` becomes "OK" and 500 is returned. The blank test keeps a word
// like "bewithin" from counting.
int LineReader::TakeWithin(QByteArray& text) {
    const QByteArray t = Trimmed(text);
    qsizetype lastBlank = t.size() - 1;
    while (lastBlank >= 0 && !IsBlank(t[lastBlank])) {
        --lastBlank;
    }
    const QByteArray last = t.mid(lastBlank + 1);
    const QByteArray before = Trimmed(t.left(lastBlank < 0 ? 0 : lastBlank));
    const bool alone = before == "within";
    if (before.endsWith("within") && (alone || IsBlank(before[before.size() - 7]))) {
        const std::optional<int> ms = Number(last, "within");
        text = alone ? QByteArray() : Trimmed(before.left(before.size() - 6));
        // On a bad number, Number has already failed and the default is returned.
        return ms.value_or(kDefaultWithinMs);
    }
    // A bare "within" is refused, but "x within" with no number stays whole as the text.
    if (t == "within") {
        Fail(QStringLiteral("within needs a time in milliseconds"));
    }
    text = t;
    return kDefaultWithinMs;
}

int LineReader::Tail(const QByteArray& tail, bool allowWithin) {
    QByteArray t = Trimmed(BeforeComment(tail));
    if (t.isEmpty()) {
        return kDefaultWithinMs;
    }
    // Without allowWithin (a send), anything left after the text is refused.
    if (allowWithin && (t == "within" || t.startsWith("within ") || t.startsWith("within\t"))) {
        const QByteArray ms = Trimmed(t.mid(6));
        if (ms.isEmpty()) {
            Fail(QStringLiteral("within needs a time in milliseconds"));
            return kDefaultWithinMs;
        }
        return Number(ms, "within").value_or(kDefaultWithinMs);
    }
    Fail(QStringLiteral("unexpected %1 after the end of the text").arg(Quoted(t)));
    return kDefaultWithinMs;
}

// Starts at 1 to skip the opening quote in rest_[0]. Escapes are decoded as they are read.
QByteArray LineReader::QuotedText(qsizetype* end) {
    QByteArray out;
    qsizetype i = 1;
    while (i < rest_.size()) {
        const char c = rest_[i];
        if (c == '"') {
            *end = i + 1;
            return out;
        }
        if (c != '\\') {
            out.append(c);
            ++i;
            continue;
        }
        // A backslash as the last byte falls through to the missing-quote fault.
        if (i + 1 >= rest_.size()) {
            break;
        }
        const char e = rest_[i + 1];
        i += 2;
        switch (e) {
            case '"':
            case '\\':
                out.append(e);
                break;
            case 'r':
                out.append('\r');
                break;
            case 'n':
                out.append('\n');
                break;
            case 't':
                out.append('\t');
                break;
            case 'x': {
                const int high = i < rest_.size() ? HexDigit(rest_[i]) : -1;
                const int low = i + 1 < rest_.size() ? HexDigit(rest_[i + 1]) : -1;
                if (high < 0 || low < 0) {
                    Fail(QStringLiteral("\\x needs two hex digits"));
                    return {};
                }
                // For example "\x4A" gives 4 * 16 + 10 = 74. Here `i` already points past the 'x'.
                out.append(static_cast<char>(high * 16 + low));
                i += 2;
                break;
            }
            default:
                Fail(QStringLiteral("unknown escape \\%1 in a quoted text (known: \\\" \\\\ "
                                    "\\r \\n \\t \\xHH)")
                         .arg(QString::fromUtf8(QByteArray(1, e))));
                return {};
        }
    }
    Fail(QStringLiteral("missing closing quote"));
    return {};
}

QByteArray LineReader::Text(int* within) {
    if (rest_.startsWith('"')) {
        qsizetype end = 0;
        const QByteArray text = QuotedText(&end);
        // Stops here so that Tail is not read after a broken quote.
        if (Failed()) {
            return {};
        }
        const int ms = Tail(rest_.mid(end), within != nullptr);
        if (within) {
            *within = ms;
        }
        return text;
    }
    QByteArray text = Trimmed(BeforeComment(rest_));
    if (within) {
        *within = TakeWithin(text);
    }
    // A bare text that comes out empty, such as one with only a comment, is refused. An empty text
    // has to be written quoted.
    if (text.isEmpty() && !Failed()) {
        Fail(QStringLiteral("missing text (write \"\" for none)"));
    }
    return text;
}

QByteArray LineReader::Hex(int* within, QByteArray* anyByte) {
    QByteArray text = Trimmed(BeforeComment(rest_));
    if (within) {
        *within = TakeWithin(text);
    }
    if (Failed()) {
        return {};
    }
    if (text.isEmpty()) {
        Fail(QStringLiteral("missing hex bytes"));
        return {};
    }
    const QString line = QString::fromUtf8(text);
    HexLineResult hex = ParseHexLine(anyByte ? QString(line).replace(u'?', u'0') : line);
    // Without any '?', anyByte is left untouched.
    if (hex.ok && anyByte && line.contains(u'?')) {
        hex = MarkAnyBytes(line, &hex.bytes, anyByte);
    }
    if (!hex.ok) {
        // The position in the message is 1-based, and the offending character is shown only when
        // the index falls inside the line.
        const QString bad = hex.errorIndex >= 0 && hex.errorIndex < line.size()
                                ? QString(line[hex.errorIndex])
                                : QString();
        Fail(QStringLiteral("bad hex line: '%1' at position %2 (two hex digits%3 per byte, "
                            "separated by nothing, blanks, commas, hyphens or colons)")
                 .arg(bad)
                 .arg(hex.errorIndex + 1)
                 .arg(anyByte ? QStringLiteral(" or ?? for any byte") : QString()));
        return {};
    }
    // A line of separators only parses to no bytes.
    if (hex.bytes.isEmpty()) {
        Fail(QStringLiteral("missing hex bytes"));
    }
    return hex.bytes;
}

QRegularExpression LineReader::Regex(int* within) {
    qsizetype i = 1;
    QByteArray pattern;
    while (i < rest_.size() && rest_[i] != '/') {
        // A backslash keeps the next character, so \/ is a slash of the pattern.
        if (rest_[i] == '\\' && i + 1 < rest_.size()) {
            pattern.append(rest_[i]);
            ++i;
        }
        pattern.append(rest_[i]);
        ++i;
    }
    // The loop stops at the first unescaped '/'. Running off the end means there is no closing
    // slash.
    if (i >= rest_.size()) {
        Fail(QStringLiteral("missing closing / of the regular expression"));
        return {};
    }
    *within = Tail(rest_.mid(i + 1), true);
    // Matched against the bytes one character each, so a UTF-8 text in the pattern
    // matches the same bytes in the data.
    QRegularExpression regex(QString::fromLatin1(pattern));
    if (!regex.isValid()) {
        Fail(QStringLiteral("bad regular expression: %1 at offset %2")
                 .arg(regex.errorString())
                 .arg(regex.patternErrorOffset()));
    }
    return regex;
}

bool LineReader::OnOff(const char* what) {
    const QByteArray arg = Trimmed(BeforeComment(rest_));
    if (arg != "on" && arg != "off") {
        Fail(arg.isEmpty() ? QStringLiteral("%1 needs on or off").arg(QLatin1String(what))
                           : QStringLiteral("bad %1 for %2: on or off is expected")
                                 .arg(Quoted(arg), QLatin1String(what)));
    }
    // On a fault this returns false, since the argument is not "on".
    return arg == "on";
}

void LineReader::NoArgument(const char* what) {
    const QByteArray arg = Trimmed(BeforeComment(rest_));
    if (!arg.isEmpty()) {
        Fail(QStringLiteral("unexpected %1 after %2").arg(Quoted(arg), QLatin1String(what)));
    }
}

HexLineResult LineReader::MarkAnyBytes(const QString& line, QByteArray* bytes,
                                       QByteArray* anyByte) {
    HexLineResult result;
    // Sizes anyByte to one zeroed entry per byte.
    anyByte->fill(0, bytes->size());
    qsizetype i = 0;
    for (qsizetype byte = 0; byte < bytes->size(); ++byte) {
        while (HexDigitValue(line[i].unicode()) < 0 && line[i] != u'?') {
            ++i;  // blanks and separators, as the rule allowed them
        }
        const bool high = line[i] == u'?';
        const bool low = line[i + 1] == u'?';
        if (high != low) {
            result.ok = false;
            result.errorIndex = static_cast<int>(high ? i : i + 1);
            return result;
        }
        if (high) {
            (*anyByte)[byte] = 1;
            (*bytes)[byte] = 0;
        }
        i += 2;
    }
    result.bytes = *bytes;
    return result;
}

}  // namespace pv::run::detail
