#include "script.h"

#include <algorithm>
#include <optional>

#include "views/send_composer.h"
#include "views/text_decoder.h"

namespace pv::run {

namespace {

int HexDigit(char c) {
    return HexDigitValue(static_cast<unsigned char>(c));
}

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

// Up to the first '#': the rest of the line is a comment.
QByteArray BeforeComment(const QByteArray& s) {
    const qsizetype hash = s.indexOf('#');
    return hash < 0 ? s : s.left(hash);
}

// The first kQuotedChars characters of a UTF-8 text; `more` tells whether it goes on. Only
// the bytes those characters can take are decoded: a line may be megabytes long.
QString Shortened(const QByteArray& s, bool* more) {
    const QString text = QString::fromUtf8(s.left(4 * kQuotedChars));
    qsizetype end = 0;
    for (int chars = 0; end < text.size() && chars < kQuotedChars; ++chars) {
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

// The step as written, for its line and its report; a long one is cut, with the number of
// bytes it sends or looks for.
QString ShownSource(const QByteArray& written, const Step& step) {
    bool more = false;
    QString shown = Shortened(written, &more);
    if (more) {
        shown += QStringLiteral("...");
        const bool hasBytes = step.kind == Step::Kind::Send || step.kind == Step::Kind::SendHex ||
                              step.kind == Step::Kind::ExpectText ||
                              step.kind == Step::Kind::ExpectHex;
        if (hasBytes) {
            shown += step.bytes.size() == 1 ? QStringLiteral(" (1 byte)")
                                            : QStringLiteral(" (%1 bytes)").arg(step.bytes.size());
        }
    }
    return shown;
}

// A step's line is read from left to right; the first fault found ends the reading.
class LineReader {
  public:
    explicit LineReader(QByteArray rest) : rest_(std::move(rest)) {}

    bool Failed() const { return error_.has_value(); }
    const QString& Error() const { return *error_; }
    void Fail(const QString& message) {
        if (!error_) {
            error_ = message;
        }
    }

    // A decimal number from 0 to kMaxNumber.
    std::optional<int> Number(const QByteArray& word, const char* what) {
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

    // Takes a final "within MS" off `text` (already without its comment), if there is one.
    int TakeWithin(QByteArray& text) {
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
            return ms.value_or(kDefaultWithinMs);
        }
        if (t == "within") {
            Fail(QStringLiteral("within needs a time in milliseconds"));
        }
        text = t;
        return kDefaultWithinMs;
    }

    // After a quoted text or a regular expression: blanks, then for an expect an optional
    // "within MS", then an optional comment; nothing else.
    int Tail(const QByteArray& tail, bool allowWithin) {
        QByteArray t = Trimmed(BeforeComment(tail));
        if (t.isEmpty()) {
            return kDefaultWithinMs;
        }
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

    // A text in double quotes from rest_[0]; `end` is set past the closing quote.
    QByteArray QuotedText(qsizetype* end) {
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

    // The text of a send or expect, quoted or not; `within` is set for an expect.
    QByteArray Text(int* within) {
        if (rest_.startsWith('"')) {
            qsizetype end = 0;
            const QByteArray text = QuotedText(&end);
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
        if (text.isEmpty() && !Failed()) {
            Fail(QStringLiteral("missing text (write \"\" for none)"));
        }
        return text;
    }

    // A hex line by the window's rule; `within` is set for an expect. With `anyByte`, a pair
    // "??" stands for any one byte: `anyByte` gets a 1 for each such byte, or stays empty.
    QByteArray Hex(int* within, QByteArray* anyByte = nullptr) {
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
        if (hex.ok && anyByte && line.contains(u'?')) {
            hex = MarkAnyBytes(line, &hex.bytes, anyByte);
        }
        if (!hex.ok) {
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
        if (hex.bytes.isEmpty()) {
            Fail(QStringLiteral("missing hex bytes"));
        }
        return hex.bytes;
    }

    // A regular expression between slashes, from rest_[0].
    QRegularExpression Regex(int* within) {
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

    const QByteArray& Rest() const { return rest_; }

    // On or off, for dtr and rts.
    bool OnOff(const char* what) {
        const QByteArray arg = Trimmed(BeforeComment(rest_));
        if (arg != "on" && arg != "off") {
            Fail(arg.isEmpty() ? QStringLiteral("%1 needs on or off").arg(QLatin1String(what))
                               : QStringLiteral("bad %1 for %2: on or off is expected")
                                     .arg(Quoted(arg), QLatin1String(what)));
        }
        return arg == "on";
    }

    // Nothing but a comment may follow the step word.
    void NoArgument(const char* what) {
        const QByteArray arg = Trimmed(BeforeComment(rest_));
        if (!arg.isEmpty()) {
            Fail(QStringLiteral("unexpected %1 after %2").arg(Quoted(arg), QLatin1String(what)));
        }
    }

  private:
    // A hex line the window's rule read with every '?' taken as '0': walks its pairs again,
    // marking each "??" as any byte. A '?' beside a digit is refused where it stands.
    static HexLineResult MarkAnyBytes(const QString& line, QByteArray* bytes, QByteArray* anyByte) {
        HexLineResult result;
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

    QByteArray rest_;
    std::optional<QString> error_;
};

struct Framing {
    SendOptions options;  // eof false by default here: the script starts with no framing
};

// "frame soh=01 bcc cr", in any order; "frame" or "frame none" for none.
bool ReadFraming(const QByteArray& rest, Framing* framing, LineReader& reader) {
    Framing next;
    next.options.eof = false;
    const QList<QByteArray> words = Trimmed(BeforeComment(rest)).simplified().split(' ');
    for (const QByteArray& w : words) {
        if (w.isEmpty() || w == "none") {
            continue;
        }
        if (w == "soh") {
            next.options.soh = true;
            next.options.sohText = QStringLiteral("01");
        } else if (w.startsWith("soh=")) {
            const QByteArray value = w.mid(4);
            const bool hex = (value.size() == 1 || value.size() == 2) && HexDigit(value[0]) >= 0 &&
                             HexDigit(value[value.size() - 1]) >= 0;
            if (!hex) {
                reader.Fail(QStringLiteral("bad SOH value %1: one or two hex digits are expected")
                                .arg(Quoted(value)));
                return false;
            }
            next.options.soh = true;
            next.options.sohText = QString::fromLatin1(value);
        } else if (w == "bcc") {
            next.options.bcc = true;
        } else if (w == "cr") {
            next.options.eof = true;
        } else {
            reader.Fail(QStringLiteral("unknown frame part %1 (known: soh, soh=HH, bcc, cr, none)")
                            .arg(Quoted(w)));
            return false;
        }
    }
    *framing = next;
    return true;
}

// The step as written without its comment: a '#' inside quotes, or inside the slashes of an
// expect's regular expression, belongs to the step.
QByteArray WithoutComment(const QByteArray& body, qsizetype argumentAt, bool mayBeRegex) {
    qsizetype i = argumentAt;
    while (i < body.size() && IsBlank(body[i])) {
        ++i;
    }
    const char open = i < body.size() ? body[i] : '\0';
    if (open == '"' || (open == '/' && mayBeRegex)) {
        for (++i; i < body.size() && body[i] != open; ++i) {
            if (body[i] == '\\') {
                ++i;
            }
        }
    }
    const qsizetype hash = body.indexOf('#', std::min(i, body.size()));
    return Trimmed(hash < 0 ? body : body.left(hash));
}

uint8_t SohByte(const Framing& framing) {
    // The composer's own rule for the value, through a frame of nothing but the SOH.
    SendOptions only;
    only.soh = true;
    only.sohText = framing.options.sohText;
    only.eof = false;
    return static_cast<uint8_t>(BuildSendFrame(QByteArray(), only).at(0));
}

void SortByLine(std::vector<ScriptError>& errors) {
    std::stable_sort(errors.begin(), errors.end(),
                     [](const ScriptError& a, const ScriptError& b) { return a.line < b.line; });
}

}  // namespace

Script ReadScript(const QByteArray& text) {
    Script script;
    Framing framing;
    framing.options.eof = false;
    std::vector<int> openRepeats;  // indexes of repeats not yet ended

    // An editor's byte order mark is no part of the first step.
    const bool mark = text.startsWith("\xEF\xBB\xBF");
    const QList<QByteArray> lines = (mark ? text.mid(3) : text).split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const int lineNumber = static_cast<int>(n + 1);
        // Bytes of another encoding would go out as they are, unlike what the author saw.
        const ptrdiff_t bad = FirstNonUtf8(reinterpret_cast<const uint8_t*>(line.constData()),
                                           static_cast<size_t>(line.size()));
        if (bad >= 0) {
            script.errors.push_back(
                {lineNumber,
                 QStringLiteral("byte \\x%1 at column %2 is not UTF-8 (a script is UTF-8 text)")
                     .arg(QString::number(static_cast<uint8_t>(line[static_cast<qsizetype>(bad)]),
                                          16)
                              .toUpper()
                              .rightJustified(2, QLatin1Char('0')))
                     .arg(bad + 1)});
            continue;
        }
        const QByteArray body = Trimmed(line);
        if (body.isEmpty() || body.startsWith('#')) {
            continue;
        }
        qsizetype wordEnd = 0;
        while (wordEnd < body.size() && !IsBlank(body[wordEnd]) && body[wordEnd] != '#') {
            ++wordEnd;
        }
        const QByteArray keyword = body.left(wordEnd);
        LineReader reader(Trimmed(body.mid(wordEnd)));
        Step step;
        step.line = lineNumber;
        bool isStep = true;

        if (keyword == "frame") {
            ReadFraming(reader.Rest(), &framing, reader);
            isStep = false;
        } else if (keyword == "send") {
            step.kind = Step::Kind::Send;
            step.bytes = BuildSendFrame(reader.Text(nullptr), framing.options);
        } else if (keyword == "sendhex") {
            step.kind = Step::Kind::SendHex;
            step.bytes = reader.Hex(nullptr);
        } else if (keyword == "expect") {
            const QByteArray& rest = reader.Rest();
            const auto wordIs = [&](const char* w) {
                const qsizetype len = static_cast<qsizetype>(qstrlen(w));
                return rest.startsWith(w) &&
                       (rest.size() == len || IsBlank(rest[len]) || rest[len] == '#');
            };
            if (wordIs("hex")) {
                step.kind = Step::Kind::ExpectHex;
                LineReader hex(Trimmed(rest.mid(3)));
                step.bytes = hex.Hex(&step.ms, &step.anyByte);
                if (hex.Failed()) {
                    reader.Fail(hex.Error());
                }
            } else if (wordIs("frame")) {
                step.kind = Step::Kind::ExpectFrame;
                step.soh = SohByte(framing);
                step.ms = reader.Tail(rest.mid(5), true);
            } else if (rest.startsWith('/')) {
                step.kind = Step::Kind::ExpectRegex;
                step.regex = reader.Regex(&step.ms);
            } else {
                step.kind = Step::Kind::ExpectText;
                step.bytes = reader.Text(&step.ms);
            }
        } else if (keyword == "wait") {
            step.kind = Step::Kind::Wait;
            const QByteArray arg = Trimmed(BeforeComment(reader.Rest()));
            if (arg.isEmpty()) {
                reader.Fail(QStringLiteral("wait needs a time in milliseconds"));
            } else {
                step.ms = reader.Number(arg, "wait").value_or(0);
            }
        } else if (keyword == "repeat") {
            step.kind = Step::Kind::Repeat;
            const QByteArray arg = Trimmed(BeforeComment(reader.Rest()));
            if (arg.isEmpty()) {
                reader.Fail(QStringLiteral("repeat needs a count"));
            } else {
                step.count = reader.Number(arg, "repeat").value_or(0);
            }
        } else if (keyword == "end") {
            step.kind = Step::Kind::End;
            const QByteArray arg = Trimmed(BeforeComment(reader.Rest()));
            if (!arg.isEmpty()) {
                reader.Fail(QStringLiteral("unexpected %1 after end").arg(Quoted(arg)));
            } else if (openRepeats.empty()) {
                reader.Fail(QStringLiteral("end without repeat"));
            }
        } else if (keyword == "flush") {
            step.kind = Step::Kind::Flush;
            reader.NoArgument("flush");
        } else if (keyword == "dtr") {
            step.kind = Step::Kind::Dtr;
            step.on = reader.OnOff("dtr");
        } else if (keyword == "rts") {
            step.kind = Step::Kind::Rts;
            step.on = reader.OnOff("rts");
        } else if (keyword == "break") {
            step.kind = Step::Kind::Break;
            reader.NoArgument("break");
        } else {
            reader.Fail(QStringLiteral("unknown step %1 (known: frame, send, sendhex, expect, "
                                       "wait, repeat, end, flush, dtr, rts, break)")
                            .arg(Quoted(keyword)));
        }

        if (reader.Failed()) {
            script.errors.push_back({lineNumber, reader.Error()});
            continue;
        }
        if (!isStep) {
            continue;
        }
        step.source = ShownSource(WithoutComment(body, wordEnd, keyword == "expect"), step);
        const int index = static_cast<int>(script.steps.size());
        if (step.kind == Step::Kind::Repeat) {
            openRepeats.push_back(index);
        } else if (step.kind == Step::Kind::End) {
            step.jump = openRepeats.back();
            openRepeats.pop_back();
        }
        script.steps.push_back(std::move(step));
        if (script.steps.back().kind == Step::Kind::End) {
            script.steps[script.steps.back().jump].jump = index;
        }
    }
    for (int open : openRepeats) {
        script.errors.push_back({script.steps[open].line, QStringLiteral("repeat without end")});
    }
    SortByLine(script.errors);
    return script;
}

void CheckLineSteps(Script& script, bool modemLines, bool rtsCtsFlow) {
    const size_t before = script.errors.size();
    for (const Step& step : script.steps) {
        if (!step.SetsLine()) {
            continue;
        }
        const QString word = step.kind == Step::Kind::Dtr   ? QStringLiteral("dtr")
                             : step.kind == Step::Kind::Rts ? QStringLiteral("rts")
                                                            : QStringLiteral("break");
        if (!modemLines) {
            script.errors.push_back(
                {step.line, QStringLiteral("%1 needs a serial port: a TCP link has no modem lines")
                                .arg(word)});
        } else if (rtsCtsFlow && step.kind == Step::Kind::Rts) {
            script.errors.push_back(
                {step.line, QStringLiteral("rts cannot be set under --flow rtscts: the flow "
                                           "control drives RTS")});
        }
    }
    if (script.errors.size() != before) {
        SortByLine(script.errors);
    }
}

QString FormatScriptError(const QString& fileName, const ScriptError& error) {
    return QStringLiteral("%1:%2: %3").arg(fileName).arg(error.line).arg(error.message);
}

}  // namespace pv::run
