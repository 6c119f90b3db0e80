#include "script.h"

#include <algorithm>
#include <array>

#include "script_text.h"
#include "step_reader.h"
#include "views/hex_line_check.h"
#include "views/hex_text.h"
#include "views/send_composer.h"
#include "views/text_decoder.h"

namespace pv::run {

using namespace detail;

namespace {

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

// "gap N", "end HEX...", "length N" in any order and combination, or "off" alone.
PacketRules ReadPacketRules(const QByteArray& rest, LineReader& reader) {
    PacketRules rules;
    const QByteArray text = Trimmed(BeforeComment(rest)).simplified();
    const QList<QByteArray> words = text.isEmpty() ? QList<QByteArray>() : text.split(' ');
    if (words.isEmpty()) {
        reader.Fail(QStringLiteral("packet needs its rules (gap MS, end HEX..., length N) or off"));
        return rules;
    }
    if (words.size() == 1 && words[0] == "off") {
        return rules;
    }
    bool gap = false, end = false, length = false;
    for (qsizetype i = 0; i < words.size() && !reader.Failed(); ++i) {
        const QByteArray& w = words[i];
        bool* seen = w == "gap" ? &gap : w == "end" ? &end : w == "length" ? &length : nullptr;
        if (!seen) {
            reader.Fail(w == "off" ? QStringLiteral("packet off stands alone")
                                   : QStringLiteral("unknown packet rule %1 (known: gap MS, end "
                                                    "HEX..., length N, off)")
                                         .arg(Quoted(w)));
            break;
        }
        if (*seen) {
            reader.Fail(QStringLiteral("packet sets %1 twice").arg(QString::fromLatin1(w)));
            break;
        }
        *seen = true;
        if (seen == &end) {
            QByteArray hex;
            while (i + 1 < words.size() && words[i + 1] != "gap" && words[i + 1] != "length") {
                hex += words[++i] + ' ';
            }
            if (!ParseEndBytes(QString::fromLatin1(hex), &rules.end) || rules.end.isEmpty()) {
                reader.Fail(QStringLiteral("packet end needs hex bytes, such as 0D 0A"));
            }
            continue;
        }
        const std::optional<int> n =
            i + 1 < words.size() ? reader.Number(words[++i], seen == &gap ? "gap" : "length")
                                 : std::nullopt;
        if (!n && !reader.Failed()) {
            reader.Fail(QStringLiteral("packet %1 needs a number").arg(QString::fromLatin1(w)));
        }
        if (!n) {
            break;
        }
        if (seen == &gap) {
            rules.gapMs = *n;
            if (*n < PacketRules::kMinGapMs || *n > PacketRules::kMaxGapMs) {
                reader.Fail(QStringLiteral("packet gap must be %1 to %2 ms")
                                .arg(PacketRules::kMinGapMs)
                                .arg(PacketRules::kMaxGapMs));
            }
        } else {
            rules.length = *n;
            if (*n < 1 || *n > PacketRules::kMaxLength) {
                reader.Fail(QStringLiteral("packet length must be 1 to %1 bytes")
                                .arg(PacketRules::kMaxLength));
            }
        }
    }
    return rules;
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

void SortByLine(std::vector<ScriptError>& errors) {
    std::stable_sort(errors.begin(), errors.end(),
                     [](const ScriptError& a, const ScriptError& b) { return a.line < b.line; });
}

// The known checks' names, for a message.
QString CheckNames() {
    QStringList names;
    for (const BlockCheck& c : BlockChecks()) {
        names << QString::fromLatin1(c.name);
    }
    return names.join(QStringLiteral(", "));
}

// Takes "check NAME [le|be]" off the end of `text`, from its word check on, into `check`, in the
// order given or the check's usual one; `check` stays none without the word. False on a fault,
// told to `reader`.
bool TakeCheck(QByteArray& text, LineReader& reader, HexLineCheck* check, bool afterExpect) {
    qsizetype at = -1;
    for (qsizetype from = 0; (at = text.indexOf("check", from)) >= 0; from = at + 1) {
        const qsizetype end = at + 5;
        if ((at == 0 || IsBlank(text[at - 1])) && (end == text.size() || IsBlank(text[end]))) {
            break;
        }
    }
    if (at < 0) {
        return true;
    }
    const QList<QByteArray> words = Trimmed(text.mid(at + 5)).simplified().split(' ');
    text = Trimmed(text.left(at));
    const QByteArray name = words.value(0);
    const QString reserved = afterExpect
                                 ? QStringLiteral(
                                       "; check is a reserved word after expect: quote the text "
                                       "to expect it (expect \"check ...\")")
                                 : QString();
    if (name.isEmpty()) {
        reader.Fail(QStringLiteral("check needs a name (known: %1)%2").arg(CheckNames(), reserved));
        return false;
    }
    const BlockCheck* found = FindBlockCheck(std::string_view(name.constData(), name.size()));
    if (!found) {
        reader.Fail(QStringLiteral("unknown check %1 (known: %2)%3")
                        .arg(Quoted(name), CheckNames(), reserved));
        return false;
    }
    *check = HexLineCheck::Usual(found);
    if (words.size() > 1 &&
        !ParseByteOrder(std::string_view(words[1].constData(), words[1].size()), &check->order)) {
        reader.Fail(QStringLiteral("unknown byte order %1 (known: le, be)").arg(Quoted(words[1])));
        return false;
    }
    if (words.size() > 2) {
        reader.Fail(
            QStringLiteral("unexpected %1 after the check").arg(Quoted(words.mid(2).join(' '))));
        return false;
    }
    return true;
}

// "HEX... [check NAME [le|be]]": the hex bytes, then the named check of them.
QByteArray ReadSendHex(LineReader& reader) {
    QByteArray text = Trimmed(BeforeComment(reader.Rest()));
    HexLineCheck check;
    if (!TakeCheck(text, reader, &check, false)) {
        return {};
    }
    LineReader hex(text);
    const QByteArray bytes = hex.Hex(nullptr);
    if (hex.Failed()) {
        reader.Fail(hex.Error());
        return {};
    }
    return bytes + check.For(bytes);
}

// "hex HEX... [check NAME [le|be]] [within MS]" or "check NAME [le|be] [within MS]" after
// expect, from its word hex or check on.
void ReadExpectBytes(const QByteArray& rest, bool hex, LineReader& reader, Step* step) {
    QByteArray text = Trimmed(BeforeComment(rest.mid(hex ? 3 : 0)));
    step->kind = hex ? Step::Kind::ExpectHex : Step::Kind::ExpectCheck;
    step->ms = reader.TakeWithin(text);
    // No text of its own can end in the word here: it is a within without its time.
    if (text.simplified().split(' ').last() == "within") {
        reader.Fail(QStringLiteral("within needs a time in milliseconds"));
    }
    if (reader.Failed() || !TakeCheck(text, reader, &step->check, !hex) || !hex) {
        return;
    }
    LineReader bytes(text);
    step->bytes = bytes.Hex(nullptr, &step->anyByte);
    if (bytes.Failed()) {
        reader.Fail(bytes.Error());
    }
}

// Whether packets are on after steps [from, to) run with them `on` at the start; each expect
// that needs packets and may run without them gets a 1 in `unmet`. A loop's body is walked at
// most once for each state at its start (`walked`, per repeat and state): packets after a body
// are either as they were before it or as its last packet statement left them, so two runs
// show every state a step in it meets.
bool WalkPackets(const std::vector<Step>& steps, size_t from, size_t to, bool on,
                 std::vector<char>& unmet, std::vector<std::array<int8_t, 2>>& walked) {
    for (size_t i = from; i < to; ++i) {
        const Step& s = steps[i];
        if (s.kind == Step::Kind::Packet) {
            on = s.packets.On();
        } else if (s.NeedsPackets() && !on) {
            unmet[i] = 1;
        } else if (s.kind == Step::Kind::Repeat) {
            const size_t end = s.jump < 0 ? steps.size() : static_cast<size_t>(s.jump);
            for (int run = 0; run < std::min(s.count, 2); ++run) {
                int8_t& after = walked[i][on];
                if (after < 0) {
                    after = WalkPackets(steps, i + 1, end, on, unmet, walked);
                }
                on = after;
            }
            i = end;
        }
    }
    return on;
}

// Expects of a block check wait for a packet: each must run after a packet statement.
void CheckPacketsOn(Script& script) {
    std::vector<char> unmet(script.steps.size(), 0);
    std::vector<std::array<int8_t, 2>> walked(script.steps.size(), {-1, -1});
    WalkPackets(script.steps, 0, script.steps.size(), false, unmet, walked);
    for (size_t i = 0; i < unmet.size(); ++i) {
        if (unmet[i]) {
            script.errors.push_back(
                {script.steps[i].line,
                 QStringLiteral("a check is looked for in packets: put a packet statement (such "
                                "as packet gap 20) before this expect")});
        }
    }
}

// Reads the words after `keyword` into `step`, or into `framing` for a frame line; false for a
// line that is no step (a frame line, or one the reader failed on: see its Error()).
// `repeatOpen` tells whether an end has a repeat to close.
bool ReadStep(const QByteArray& keyword, LineReader& reader, Framing* framing, bool repeatOpen,
              Step* step) {
    if (keyword == "frame") {
        ReadFraming(reader.Rest(), framing, reader);
        return false;
    }
    if (keyword == "send") {
        step->kind = Step::Kind::Send;
        step->bytes = BuildSendFrame(reader.Text(nullptr), framing->options);
    } else if (keyword == "sendhex") {
        step->kind = Step::Kind::SendHex;
        step->bytes = ReadSendHex(reader);
    } else if (keyword == "expect") {
        const QByteArray& rest = reader.Rest();
        const auto wordIs = [&](const char* w) {
            const qsizetype len = static_cast<qsizetype>(qstrlen(w));
            return rest.startsWith(w) &&
                   (rest.size() == len || IsBlank(rest[len]) || rest[len] == '#');
        };
        if (wordIs("hex") || wordIs("check")) {
            ReadExpectBytes(rest, wordIs("hex"), reader, step);
        } else if (wordIs("packet")) {
            reader.Fail(
                QStringLiteral("packet is a reserved word after expect: quote the text "
                               "to expect it (expect \"packet ...\")"));
        } else if (wordIs("frame")) {
            step->kind = Step::Kind::ExpectFrame;
            step->soh = SohValue(framing->options.sohText);
            step->ms = reader.Tail(rest.mid(5), true);
        } else if (rest.startsWith('/')) {
            step->kind = Step::Kind::ExpectRegex;
            step->regex = reader.Regex(&step->ms);
        } else {
            step->kind = Step::Kind::ExpectText;
            step->bytes = reader.Text(&step->ms);
        }
    } else if (keyword == "wait") {
        step->kind = Step::Kind::Wait;
        step->ms = reader.OnlyNumber("wait", "wait needs a time in milliseconds");
    } else if (keyword == "repeat") {
        step->kind = Step::Kind::Repeat;
        step->count = reader.OnlyNumber("repeat", "repeat needs a count");
    } else if (keyword == "end") {
        step->kind = Step::Kind::End;
        reader.NoArgument("end");
        if (!repeatOpen) {
            reader.Fail(QStringLiteral("end without repeat"));  // unless the line failed already
        }
    } else if (keyword == "flush") {
        step->kind = Step::Kind::Flush;
        reader.NoArgument("flush");
    } else if (keyword == "dtr") {
        step->kind = Step::Kind::Dtr;
        step->on = reader.OnOff("dtr");
    } else if (keyword == "rts") {
        step->kind = Step::Kind::Rts;
        step->on = reader.OnOff("rts");
    } else if (keyword == "break") {
        step->kind = Step::Kind::Break;
        reader.NoArgument("break");
    } else if (keyword == "packet") {
        step->kind = Step::Kind::Packet;
        step->packets = ReadPacketRules(reader.Rest(), reader);
    } else {
        reader.Fail(QStringLiteral("unknown step %1 (known: frame, send, sendhex, expect, "
                                   "wait, repeat, end, flush, dtr, rts, break, packet)")
                        .arg(Quoted(keyword)));
    }
    return !reader.Failed();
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
                     .arg(QString::fromUtf16(
                         HexCell(static_cast<uint8_t>(line[static_cast<qsizetype>(bad)])), 2))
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
        if (!ReadStep(keyword, reader, &framing, !openRepeats.empty(), &step)) {
            if (reader.Failed()) {
                script.errors.push_back({lineNumber, reader.Error()});
            }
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
    CheckPacketsOn(script);
    SortByLine(script.errors);
    return script;
}

QString LinkKindWords(LinkKind kind) {
    switch (kind) {
        case kNetLink:
            return QStringLiteral("a TCP link");
        case kServerLink:
            return QStringLiteral("a TCP server link");
        case kUdpLink:
            return QStringLiteral("a UDP link");
        case kSerialLink:
            break;
    }
    return QStringLiteral("a serial port");
}

void CheckLineSteps(Script& script, LinkKind kind, bool rtsCtsFlow) {
    const size_t before = script.errors.size();
    for (const Step& step : script.steps) {
        if (!step.SetsLine()) {
            continue;
        }
        const QString word = step.kind == Step::Kind::Dtr   ? QStringLiteral("dtr")
                             : step.kind == Step::Kind::Rts ? QStringLiteral("rts")
                                                            : QStringLiteral("break");
        if (kind != kSerialLink) {
            script.errors.push_back(
                {step.line, QStringLiteral("%1 needs a serial port: %2 has no modem lines")
                                .arg(word, LinkKindWords(kind))});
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
