// Received bytes, split into polls the way reads happen to return them, through the receive
// model the window uses, in each text encoding, plain and with time prefixes and the frame check
// on; and in packet mode, with polls, looks and sends on a clock of the input's own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include <QString>
#include <QStringList>

#include "fuzz_check.h"
#include "views/frame_check.h"
#include "views/receive_model.h"

namespace {

using pv::ReceiveModel;

// The display rules byte by byte, written out plainly: the record the model must agree with.
QStringList ExpectedLines(const uint8_t* bytes, size_t count, ReceiveModel::View view) {
    QStringList lines{QString()};
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b == 13) {
            lines.append(QString());
            continue;
        }
        QString& line = lines.last();
        if (view == ReceiveModel::Text) {
            line += ReceiveModel::TextCharFor(b);
            if (line.size() > ReceiveModel::kTextLineLimit) {
                lines.append(QString());
            }
        } else {
            // Not the model's own table: a wrong digit there must show here.
            line += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            if (line.size() > ReceiveModel::kHexLineLimit) {
                lines.append(QString());
            }
        }
    }
    return lines;
}

QStringList LinesOf(const ReceiveModel& m, ReceiveModel::View view) {
    return m.Lines(view).Text().split(QChar('\n'));
}

// The marks the text view's lines must carry, found the plain way: a CR after an SOH ends a
// frame, right when any SOH since the previous CR starts one whose check adds up.
QString ExpectedMarks(const uint8_t* bytes, size_t count, uint8_t soh, int* right, int* wrong) {
    QString marks(QLatin1Char('.'));
    size_t lineStart = 0;  // of the bytes since the previous CR
    int chars = 0;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != 13) {
            if (++chars > ReceiveModel::kTextLineLimit) {
                chars = 0;
                marks += QLatin1Char('.');
            }
            continue;
        }
        bool anySoh = false;
        bool ok = false;
        for (size_t s = lineStart; s < i; ++s) {
            if (bytes[s] == soh) {
                anySoh = true;
                ok = ok || pv::CheckFrame(bytes + s, i + 1 - s, soh) == pv::FrameVerdict::Right;
            }
        }
        if (anySoh) {
            marks.back() = ok ? QLatin1Char('R') : QLatin1Char('W');
            ++(ok ? *right : *wrong);
        }
        marks += QLatin1Char('.');
        chars = 0;
        lineStart = i + 1;
    }
    return marks;
}

QString MarksOf(const ReceiveModel& m) {
    QString marks;
    const qsizetype count = LinesOf(m, ReceiveModel::Text).size();
    for (int i = 0; i < count; ++i) {
        const pv::LineMark mark = m.Lines(ReceiveModel::Text).Tag(i).mark;
        marks += mark == pv::LineMark::Right   ? QLatin1Char('R')
                 : mark == pv::LineMark::Wrong ? QLatin1Char('W')
                                               : QLatin1Char('.');
    }
    return marks;
}

// The lines with their prefixes taken off.
QStringList Unprefixed(const ReceiveModel& m, ReceiveModel::View view) {
    QStringList lines = LinesOf(m, view);
    for (int i = 0; i < lines.size(); ++i) {
        const int prefix = m.Lines(view).Tag(i).prefix;
        Check(prefix == 0 || lines[i].at(prefix - 1) == QLatin1Char(' '));
        lines[i].remove(0, prefix);
    }
    return lines;
}

// A packet as the hook saw it, or as the plain rules below say it must be.
struct Seen {
    QByteArray bytes;
    int64_t firstUs = 0;
    int64_t answerUs = -1;
    int64_t endedAtUs = 0;  // the clock when it was told
    bool operator==(const Seen& o) const {
        return bytes == o.bytes && firstUs == o.firstUs && answerUs == o.answerUs &&
               endedAtUs == o.endedAtUs;
    }
};

// Where packets end, written out plainly: a packet ends after the byte that completes its end
// bytes, or brings it to the length, or to the bound every packet has; and, once the line has
// been quiet for the gap since the packet's last byte, at the first poll or look after that.
// The first packet to begin at or after a send, and after no other packet answered it, has
// the time from that send to its first byte.
class PlainPackets {
  public:
    explicit PlainPackets(const pv::PacketRules& rules) : rules_(rules) {}

    void Poll(const uint8_t* bytes, size_t n, int64_t now) {
        Look(now);
        for (size_t i = 0; i < n; ++i) {
            if (!open_) {
                open_ = true;
                current_ = Seen{};
                current_.firstUs = now;
                if (sent_ >= 0 && !sendAnswered_ && sent_ <= now) {
                    current_.answerUs = now - sent_;
                    sendAnswered_ = true;
                }
            }
            current_.bytes.append(static_cast<char>(bytes[i]));
            last_ = now;
            const qsizetype size = current_.bytes.size();
            const bool endBytes = !rules_.end.isEmpty() && size >= rules_.end.size() &&
                                  current_.bytes.right(rules_.end.size()) == rules_.end;
            const bool full = (rules_.length > 0 && size == rules_.length) ||
                              size == pv::PacketSplitter::kMaxBytes;
            if (endBytes || full) {
                End(now);
            }
        }
    }
    void Look(int64_t now) {
        if (open_ && rules_.gapMs > 0 && now - last_ >= int64_t(rules_.gapMs) * 1000) {
            End(now);
        }
    }
    void Sent(int64_t now) {
        if (now != sent_) {
            sendAnswered_ = false;
        }
        sent_ = now;
    }
    void Finish(int64_t now) {
        if (open_) {
            End(now);
        }
    }
    // Milliseconds until a look is due, rounded up; -1 when nothing waits on the clock.
    int64_t Due(int64_t now) const {
        if (!open_ || rules_.gapMs <= 0) {
            return -1;
        }
        return (last_ + int64_t(rules_.gapMs) * 1000 - now + 999) / 1000;
    }
    std::vector<Seen> Ended;

  private:
    void End(int64_t now) {
        current_.endedAtUs = now;
        Ended.push_back(current_);
        open_ = false;
    }

    pv::PacketRules rules_;
    bool open_ = false;
    Seen current_;
    int64_t last_ = 0;
    int64_t sent_ = -1;
    bool sendAnswered_ = false;
};

// Packet mode: the first bytes choose the rules (a gap of 2 to 9 ms, end bytes, a length, any
// of them together), the rest is events, each a code and a step of the clock (in quarter
// milliseconds, so gaps end exactly on their bound too): a poll of up to 64 bytes, a look of
// the views, a send going out, or the rules ending the packet under way.
void CheckPackets(const uint8_t* data, size_t size) {
    if (size < 4) {
        return;
    }
    const int which = data[0] % 7 + 1;
    pv::PacketRules rules;
    if (which & 1) {
        rules.gapMs = pv::PacketRules::kMinGapMs + data[1] % 8;
    }
    if (which & 2) {
        const int n = 1 + data[2] % 3;
        const uint8_t ends[3] = {13, 10, 0x7E};
        for (int i = 0; i < n; ++i) {
            rules.end.append(static_cast<char>(ends[(data[2] / 3 + i) % 3]));
        }
    }
    if (which & 4) {
        rules.length = 1 + data[3] % 80;
    }
    Check(rules.Valid());

    int64_t now = 1'800'000'000'000'000;
    ReceiveModel model;
    model.SetMicroClock([&now] { return now; });
    std::vector<Seen> seen;
    model.SetPacketHook([&](const pv::Packet& p, int64_t answerUs) {
        Check(p.lastUs >= p.firstUs && p.lastUs <= now);
        seen.push_back({p.bytes, p.firstUs, answerUs, now});
    });
    model.SetPackets(rules);
    PlainPackets plain(rules);
    size_t at = 4;
    while (at + 1 < size) {
        const uint8_t code = data[at];
        now += int64_t(data[at + 1]) * 250;
        at += 2;
        switch (code % 4) {
            case 0: {
                // A read brings at least one byte: the views are never handed an empty one.
                const size_t n = std::min<size_t>(1 + code / 4, size - at);
                if (n == 0) {
                    break;
                }
                model.ShowReceived(data + at, n);
                plain.Poll(data + at, n, now);
                at += n;
                break;
            }
            case 1: {
                const int64_t due = model.LookAtClock();
                plain.Look(now);
                Check(due == plain.Due(now));
                break;
            }
            case 2:
                model.NoteSent(now);
                plain.Sent(now);
                break;
            default:
                model.FinishText();
                plain.Finish(now);
                break;
        }
        Check(seen == plain.Ended);
    }
    model.FinishText();
    plain.Finish(now);
    Check(seen == plain.Ended);
    // Every byte is in exactly one packet.
    size_t bytes = 0;
    for (const Seen& p : seen) {
        bytes += static_cast<size_t>(p.bytes.size());
    }
    Check(bytes == model.BytesShown);
}

void CheckCounters(const ReceiveModel& m) {
    Check(m.RecvCharCount >= 0 && m.RecvCharCount <= ReceiveModel::kTextLineLimit);
    Check(m.RecvHexCharCount >= 0 && m.RecvHexCharCount <= ReceiveModel::kHexLineLimit);
}

}  // namespace

// Input: one byte N, then N bytes giving poll sizes (1..256, used in turn), then the stream.
// A poll size byte of 255 clears the text view before that poll, 254 the hex view. Bits 4 and
// 5 of the first byte choose the text encoding: the byte rule, UTF-8, GB18030, Big5; bit 6 the
// prefix (time of day or since the line before), bit 7 the SOH value (01 or 02).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    CheckPackets(data, size);
    const size_t splitCount = std::min<size_t>(data[0] % 16, size - 1);
    std::vector<uint8_t> polls(data + 1, data + 1 + splitCount);
    const uint8_t* stream = data + 1 + splitCount;
    const size_t length = size - 1 - splitCount;
    const auto encoding = static_cast<pv::TextEncoding>((data[0] >> 4) % 4);
    const bool decoding = encoding != pv::TextEncoding::Bytes;

    // The whole stream in one poll, never trimmed: the record every split must agree with.
    ReceiveModel whole;
    whole.SetTextEncoding(encoding);
    whole.ShowReceived(stream, length);
    CheckCounters(whole);
    const QStringList full[2] = {LinesOf(whole, ReceiveModel::Text),
                                 LinesOf(whole, ReceiveModel::Hex)};
    Check(whole.RecvLineCount == full[ReceiveModel::Text].size() - 1);
    Check(whole.RecvHexLineCount == full[ReceiveModel::Hex].size() - 1);
    // The counters measure the line in progress: one character per text byte (or character of
    // the encoding), three units per hex byte.
    Check(full[ReceiveModel::Text].last().toUcs4().size() == whole.RecvCharCount);
    Check(full[ReceiveModel::Hex].last().size() == whole.RecvHexCharCount);
    if (decoding) {
        // No line holds more than 81 characters, and none is shown as a control or cut in half.
        for (const QString& line : full[ReceiveModel::Text]) {
            const QList<uint> chars = line.toUcs4();
            Check(chars.size() <= ReceiveModel::kTextLineLimit + 1);
            for (uint ch : chars) {
                Check(ch >= 0xA0 || (ch >= 0x20 && ch < 0x7F));
                Check(ch < 0xD800 || ch > 0xDFFF);
            }
        }
    } else {
        Check(full[ReceiveModel::Text] == ExpectedLines(stream, length, ReceiveModel::Text));
    }
    Check(full[ReceiveModel::Hex] == ExpectedLines(stream, length, ReceiveModel::Hex));

    // With prefixes and marks, in one poll: the rules are the same underneath.
    const pv::Timestamps mode = data[0] & 0x40 ? pv::Timestamps::Delta : pv::Timestamps::Time;
    const uint8_t soh = data[0] & 0x80 ? 0x02 : 0x01;
    int64_t now = 1'800'000'000'000;
    const auto clock = [&now] { return now += 1237; };
    ReceiveModel wholeExtras;
    wholeExtras.SetTextEncoding(encoding);
    wholeExtras.SetClock(clock);
    wholeExtras.SetTimestamps(mode);
    wholeExtras.SetFrameCheck(true, soh);
    wholeExtras.ShowReceived(stream, length);
    Check(Unprefixed(wholeExtras, ReceiveModel::Text) == full[ReceiveModel::Text]);
    Check(Unprefixed(wholeExtras, ReceiveModel::Hex) == full[ReceiveModel::Hex]);
    // Every line a byte began has its prefix: all but an empty line in progress.
    for (ReceiveModel::View v : {ReceiveModel::Text, ReceiveModel::Hex}) {
        const QStringList lines = LinesOf(wholeExtras, v);
        for (int i = 0; i < lines.size(); ++i) {
            const bool begun = i + 1 < lines.size() || !lines[i].isEmpty();
            Check((wholeExtras.Lines(v).Tag(i).prefix > 0) == begun);
        }
    }
    Check(wholeExtras.RecvCharCount == whole.RecvCharCount);
    int right = 0;
    int wrong = 0;
    const QString expectedMarks = ExpectedMarks(stream, length, soh, &right, &wrong);
    if (!decoding) {
        // Where text lines break by 81 characters, the marks' lines are known byte by byte.
        Check(MarksOf(wholeExtras) == expectedMarks);
    }
    Check(wholeExtras.FramesRight == right && wholeExtras.FramesWrong == wrong);

    // The same stream in polls, trimmed after each as the window does; the one with extras
    // alongside.
    ReceiveModel split;
    split.SetTextEncoding(encoding);
    ReceiveModel splitExtras;
    splitExtras.SetTextEncoding(encoding);
    splitExtras.SetClock(clock);
    splitExtras.SetTimestamps(mode);
    splitExtras.SetFrameCheck(true, soh);
    size_t at = 0;
    bool cleared[2] = {false, false};
    for (size_t p = 0; at < length; ++p) {
        const uint8_t code = polls.empty() ? 0 : polls[p % polls.size()];
        for (ReceiveModel::View v : {ReceiveModel::Text, ReceiveModel::Hex}) {
            if (code == (v == ReceiveModel::Text ? 255 : 254)) {
                split.ClearView(v);
                splitExtras.ClearView(v);
                Check(split.Lines(v).Text().isEmpty());
                Check((v == ReceiveModel::Text ? split.RecvLineCount : split.RecvHexLineCount) ==
                      0);
                cleared[v] = true;
            }
        }
        const size_t n = polls.empty() ? length : std::min<size_t>(code + 1u, length - at);
        split.ShowReceived(stream + at, n);
        splitExtras.ShowReceived(stream + at, n);
        at += n;
        split.Trim();
        splitExtras.Trim();
        CheckCounters(split);
        // Prefixes never change where lines end, so both keep the same lines; but a line begun
        // by a byte that is no character yet already shows its time, so counts as held when
        // trimmed, and the trims may differ by that one line.
        const QStringList text = Unprefixed(splitExtras, ReceiveModel::Text);
        const QStringList plainText = LinesOf(split, ReceiveModel::Text);
        if (decoding) {
            const QStringList& more = text.size() > plainText.size() ? text : plainText;
            const QStringList& fewer = text.size() > plainText.size() ? plainText : text;
            Check(more.size() - fewer.size() <= 1);
            Check(more.mid(more.size() - fewer.size()) == fewer);
        } else {
            Check(text == plainText);
        }
        Check(Unprefixed(splitExtras, ReceiveModel::Hex) == LinesOf(split, ReceiveModel::Hex));
        // A view holds at most the trim bound plus the line in progress.
        Check(split.Lines(ReceiveModel::Text).LineCount() <= ReceiveModel::kTrimLines + 1);
        Check(split.Lines(ReceiveModel::Hex).LineCount() <= ReceiveModel::kTrimLines + 1);
    }

    Check(split.RecvCharCount == whole.RecvCharCount);
    Check(split.RecvHexCharCount == whole.RecvHexCharCount);
    Check(split.BytesShown == whole.BytesShown);
    Check(splitExtras.FramesRight == right && splitExtras.FramesWrong == wrong);
    // The marks kept are the newest ones of the record.
    const QString marks = MarksOf(splitExtras);
    const QString allMarks = MarksOf(wholeExtras);
    Check(allMarks.endsWith(marks.mid(1)));
    for (ReceiveModel::View v : {ReceiveModel::Text, ReceiveModel::Hex}) {
        const QStringList kept = LinesOf(split, v);
        // What is kept is the newest part of the record, in whole lines (the first one may be
        // the rest of a line a clear cut), and it reaches back at least to the trim bound
        // unless a clear came later.
        Check(kept.size() <= full[v].size());
        const QStringList newest = full[v].mid(full[v].size() - kept.size());
        Check(kept.mid(1) == newest.mid(1));
        Check(newest.first().endsWith(kept.first()));
        if (!cleared[v]) {
            Check(kept.first() == newest.first());
            Check(kept.size() >= std::min<qsizetype>(full[v].size(), ReceiveModel::kTrimLines));
        }
    }

    // At the end of the stream a character left unfinished shows as marks, one per byte left.
    const qsizetype before = whole.Lines(ReceiveModel::Text).Text().toUcs4().size();
    const int charsBefore = whole.RecvCharCount;
    const int linesBefore = whole.RecvLineCount;
    whole.FinishText();
    const qsizetype added = whole.Lines(ReceiveModel::Text).Text().toUcs4().size() - before;
    // Up to three marks, and the line end when they ran past 81 characters.
    Check(added >= 0 && added <= 3 + (whole.RecvLineCount - linesBefore));
    Check(whole.RecvLineCount > linesBefore || whole.RecvCharCount - charsBefore == added);
    return 0;
}
