#include "receive_model.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include <QDateTime>
#include <QTime>

#include "hex_text.h"

namespace pv {

namespace {

constexpr uint8_t kCarriageReturn = 13;

// Bytes 0x80..0x9F as the Windows-1252 characters. Where that code page leaves a gap, a
// hollow shape: each of those bytes must still look like no other.
constexpr char16_t kHighControlChars[32] = {
    0x20AC, 0x25A1, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87, 81 square
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x25C7, 0x017D, 0x25B3,  // 88..8F, 8D diamond, 8F
    0x25BD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97, 90 triangle
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x25CB, 0x017E, 0x0178,  // 98..9F, 9D circle
};

// A0 (no-break space) would look like a blank: the open box with shoulders that stands for
// it. AD (soft hyphen) is invisible: a hollow rectangle.
constexpr char16_t kNoBreakSpaceChar = 0x237D;
constexpr char16_t kSoftHyphenChar = 0x25AD;

constexpr char16_t ComputeTextChar(uint8_t byte) {
    if (byte < 32) {
        // Control pictures keep every control byte, tab included, visible and on the same
        // line; the view draws them as marks of their own.
        return static_cast<char16_t>(0x2400 + byte);
    }
    if (byte < 127) {
        return byte;
    }
    if (byte == 127) {
        return 0x2421;
    }
    if (byte < 0xA0) {
        return kHighControlChars[byte - 0x80];
    }
    if (byte == 0xA0) {
        return kNoBreakSpaceChar;
    }
    if (byte == 0xAD) {
        return kSoftHyphenChar;
    }
    return byte;
}

struct TextTable {
    std::array<char16_t, 256> chars{};
    constexpr TextTable() {
        for (int b = 0; b < 256; ++b) {
            chars[b] = ComputeTextChar(static_cast<uint8_t>(b));
        }
    }
};

constexpr TextTable kTextTable;

// The longest pending runs between flushes: a text line of 81 characters (of one unit each in
// the byte rule; a longer one flushes early), a hex line of 54 cells. Guarded anyway, so counters
// set from outside can never overrun the buffers.
constexpr int kTextBufferSize = ReceiveModel::kTextLineLimit + 1;
constexpr int kHexBufferSize = ReceiveModel::kHexLineLimit + 3;

// A pending run kept on the stack so the per-byte path never allocates; the lines get one
// QString per flush.
template <int N>
class Pending {
  public:
    explicit Pending(ViewLines& lines) : lines_(lines) {}
    void Flush() {
        if (size_ > 0) {
            lines_.Append(QString(reinterpret_cast<const QChar*>(buffer_), size_));
            size_ = 0;
        }
    }
    void Push(const char16_t* units, int n) {
        if (size_ + n > N) {
            // Appending continues the same line, so an early flush changes nothing visible.
            Flush();
        }
        for (int i = 0; i < n; ++i) {
            buffer_[size_ + i] = units[i];
        }
        size_ += n;
    }
    // Ends the line: what is pending goes first.
    void EndLine() {
        Flush();
        lines_.AppendLineEnd();
    }

  private:
    ViewLines& lines_;
    char16_t buffer_[N];
    int size_ = 0;
};

}  // namespace

namespace {

// How a decoded character shows: controls as the byte rule shows them, C1 controls (which
// nothing would draw) as a replacement mark, the rest as itself. Returns the UTF-16 units.
int ShownUnits(char32_t ch, char16_t out[2]) {
    if (ch < 0x80) {
        out[0] = kTextTable.chars[ch];
        return 1;
    }
    if (ch < 0xA0) {
        out[0] = TextDecoder::kReplacement;
        return 1;
    }
    if (ch < 0x10000) {
        out[0] = static_cast<char16_t>(ch);
        return 1;
    }
    out[0] = QChar::highSurrogate(ch);
    out[1] = QChar::lowSurrogate(ch);
    return 2;
}

}  // namespace

ReceiveModel::ReceiveModel() {
    for (View view : {Text, Hex}) {
        lines_[view].SetLookHook([this] { return LookAtClock(); });
    }
}

QChar ReceiveModel::TextCharFor(uint8_t byte) {
    return QChar(kTextTable.chars[byte]);
}

void ReceiveModel::ResetCounters() {
    RecvCharCount = 0;
    RecvHexCharCount = 0;
    RecvLineCount = 0;
    RecvHexLineCount = 0;
}

template <typename Run>
void ReceiveModel::StampLine(View view, Run& pending) {
    if (pollTime_ < 0) {
        pollTime_ = clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
    }
    char16_t prefix[32];
    const int n = StampText(view, pollTime_, prefix);
    pending.Push(prefix, n);
    lines_[view].SetPrefix(n);
    started_[view] = true;
}

template <typename Run>
void ReceiveModel::PushChar(char32_t ch, Run& text) {
    if (stamps_ != Timestamps::Off && !started_[Text]) {
        StampLine(Text, text);  // one byte's characters ran past a line end
    }
    char16_t units[2];
    text.Push(units, ShownUnits(ch, units));
    ++RecvCharCount;
    if (RecvCharCount > kTextLineLimit) {
        RecvCharCount = 0;
        text.EndLine();
        ++RecvLineCount;
        started_[Text] = false;
    }
}

void ReceiveModel::SetTextEncoding(TextEncoding encoding) {
    if (encoding == Encoding()) {
        return;
    }
    FinishText();
    decoding_ = encoding != TextEncoding::Bytes;
    decoder_.SetEncoding(encoding);
}

void ReceiveModel::FinishText() {
    packets_.Finish(*this);
    if (!decoding_ || !decoder_.HasPending()) {
        return;
    }
    Pending<kTextBufferSize> text(lines_[Text]);
    pollTime_ = -1;
    char32_t chars[TextDecoder::kMaxChars];
    const int n = decoder_.Finish(chars);
    for (int k = 0; k < n; ++k) {
        PushChar(chars[k], text);
    }
    text.Flush();
}

void ReceiveModel::ShowReceived(const uint8_t* bytes, size_t count) {
    BytesShown += count;
    if (PacketMode()) {
        packets_.Feed(bytes, count, NowUs(), *this);
        if (packets_.GapEndUs() >= 0) {
            // The bytes just read restarted the gap: the views look again when it runs out,
            // so that a quiet line's last packet shows without waiting for more bytes.
            for (View view : {Text, Hex}) {
                lines_[view].Wake(packets_.Rules().gapMs);
            }
        }
        return;
    }
    // The plain path stays as lean as it was when neither extra is on.
    if (stamps_ == Timestamps::Off && !checkFrames_) {
        Show<false>(bytes, count);
    } else {
        Show<true>(bytes, count);
    }
}

template <bool kExtras>
void ReceiveModel::Show(const uint8_t* bytes, size_t count) {
    Pending<kTextBufferSize> text(lines_[Text]);
    Pending<kHexBufferSize> hex(lines_[Hex]);
    pollTime_ = -1;  // every byte of one poll arrived at the same time: one look at the clock

    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if constexpr (kExtras) {
            if (stamps_ != Timestamps::Off) {
                if (!started_[Text]) {
                    StampLine(Text, text);
                }
                if (!started_[Hex]) {
                    StampLine(Hex, hex);
                }
            }
            FrameScanner::Found found{};
            if (checkFrames_ && scanner_.Feed(b, &found)) {
                // A frame ends at its CR: beside the text line that CR ends.
                const bool right = found.verdict == FrameVerdict::Right;
                lines_[Text].SetMark(right ? LineMark::Right : LineMark::Wrong);
                ++(right ? FramesRight : FramesWrong);
            }
        }
        if (decoding_) {
            // The characters this byte completes; byte 13 comes out last, after the marks of
            // a sequence it broke off, and ends the line below.
            char32_t chars[TextDecoder::kMaxChars];
            const int n = decoder_.Feed(b, chars);
            for (int k = 0; k < n; ++k) {
                if (chars[k] != kCarriageReturn) {
                    PushChar(chars[k], text);
                }
            }
        }
        if (b == kCarriageReturn) {
            if constexpr (kExtras) {
                if (stamps_ != Timestamps::Off && !started_[Text]) {
                    StampLine(Text, text);  // the marks before it ran to a line end
                }
            }
            RecvCharCount = 0;
            text.EndLine();
            ++RecvLineCount;
            RecvHexCharCount = 0;
            hex.EndLine();
            ++RecvHexLineCount;
            if constexpr (kExtras) {
                started_[Text] = started_[Hex] = false;
            }
            continue;
        }

        if (!decoding_) {
            text.Push(&kTextTable.chars[b], 1);
            ++RecvCharCount;
            if (RecvCharCount > kTextLineLimit) {
                RecvCharCount = 0;
                text.EndLine();
                ++RecvLineCount;
                if constexpr (kExtras) {
                    started_[Text] = false;
                }
            }
        }

        hex.Push(HexCell(b), 3);
        RecvHexCharCount += 3;
        if (RecvHexCharCount > kHexLineLimit) {
            RecvHexCharCount = 0;
            hex.EndLine();
            ++RecvHexLineCount;
            if constexpr (kExtras) {
                started_[Hex] = false;
            }
        }
    }

    // The line in progress shows at once; the next poll continues it.
    text.Flush();
    hex.Flush();
}

namespace {

// Writes `value` in decimal, at least `width` digits; returns the digits written.
int PutDigits(int64_t value, int width, char16_t* out) {
    char16_t digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    for (int i = 0; i < n; ++i) {
        out[i] = digits[n - 1 - i];
    }
    return n;
}

}  // namespace

int ReceiveModel::StampText(View view, int64_t now, char16_t* out) {
    int n = 0;
    if (stamps_ == Timestamps::Time) {
        const int64_t second = now / 1000;
        if (second != stampSecond_) {
            // Local time is worked out once a second, not once a line.
            const QTime t = QDateTime::fromMSecsSinceEpoch(second * 1000).time();
            PutDigits(t.hour(), 2, stampClock_);
            stampClock_[2] = u':';
            PutDigits(t.minute(), 2, stampClock_ + 3);
            stampClock_[5] = u':';
            PutDigits(t.second(), 2, stampClock_ + 6);
            stampSecond_ = second;
        }
        for (; n < 8; ++n) {
            out[n] = stampClock_[n];
        }
        out[n++] = u'.';
        n += PutDigits(now % 1000, 3, out + n);
    } else {
        // A clock set back never shows a negative time; the first line has nothing before it.
        const int64_t since =
            lastStart_[view] < 0 ? 0 : std::max<int64_t>(0, now - lastStart_[view]);
        out[n++] = u'+';
        n += PutDigits(since / 1000, 2, out + n);
        out[n++] = u'.';
        n += PutDigits(since % 1000, 3, out + n);
    }
    out[n++] = u' ';
    lastStart_[view] = now;
    return n;
}

void ReceiveModel::SetTimestamps(Timestamps mode) {
    if (stamps_ == Timestamps::Off && mode != Timestamps::Off) {
        // A line already under way was begun without a prefix and goes on without one.
        started_[Text] = RecvCharCount > 0 || !lines_[Text].LastLineEmpty();
        started_[Hex] = RecvHexCharCount > 0 || !lines_[Hex].LastLineEmpty();
        lastStart_[Text] = lastStart_[Hex] = -1;  // lines while off were never timed
    }
    stamps_ = mode;
}

void ReceiveModel::SetFrameCheck(bool on, uint8_t soh) {
    if (on && (!checkFrames_ || soh != scanner_.Soh())) {
        scanner_ = FrameScanner(soh);
    }
    checkFrames_ = on;
}

void ReceiveModel::Trim() {
    for (View view : {Text, Hex}) {
        int& count = LineCounter(view);
        if (count <= kTrimLines) {
            continue;
        }
        while (count > kTrimLines) {
            --count;
            lines_[view].DeleteFirstLine();
        }
        count = lines_[view].LineCount();
    }
}

void ReceiveModel::ClearView(View view) {
    lines_[view].Clear();
    LineCounter(view) = lines_[view].LineCount();
}

namespace {

constexpr char16_t kContinuedRow[] = u"\u21B3 ";

// Appends the ASCII text `s` to `out` at `n`; returns the new length.
int PutAscii(const char* s, char16_t* out, int n) {
    while (*s) {
        out[n++] = static_cast<char16_t>(*s++);
    }
    return n;
}

}  // namespace

int64_t ReceiveModel::NowUs() const {
    if (microClock_) {
        return microClock_();
    }
    if (clock_) {
        return clock_() * 1000;
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QString ReceiveModel::AnswerText(int64_t us) {
    // Tenths of a millisecond, rounded.
    const int64_t tenths = (std::max<int64_t>(0, us) + 50) / 100;
    return QStringLiteral("\u21A9%1.%2 ms").arg(tenths / 10).arg(tenths % 10);
}

void ReceiveModel::SetPackets(const PacketRules& rules) {
    if (rules == packets_.Rules()) {
        return;
    }
    if (PacketMode()) {
        packets_.Finish(*this);
    } else if (rules.On()) {
        FinishText();
        EndLines();
    }
    packets_.SetRules(rules);
}

void ReceiveModel::EndLines() {
    if (RecvCharCount > 0 || !lines_[Text].LastLineEmpty()) {
        lines_[Text].AppendLineEnd();
        ++RecvLineCount;
    }
    if (RecvHexCharCount > 0 || !lines_[Hex].LastLineEmpty()) {
        lines_[Hex].AppendLineEnd();
        ++RecvHexLineCount;
    }
    RecvCharCount = RecvHexCharCount = 0;
    started_[Text] = started_[Hex] = false;
}

int64_t ReceiveModel::LookAtClock() {
    if (!packets_.HasOpen()) {
        return -1;
    }
    const int64_t now = NowUs();
    packets_.CheckGap(now, *this);
    const int64_t due = packets_.GapEndUs();
    return due < 0 ? -1 : (due - now + 999) / 1000;
}

void ReceiveModel::PacketStarted(int64_t firstUs) {
    answerUs_ = -1;
    if (sentUs_ >= 0 && sentUs_ != answeredUs_ && sentUs_ <= firstUs) {
        answerUs_ = firstUs - sentUs_;
        answeredUs_ = sentUs_;
        LastAnswerUs = answerUs_;
        ++Answers;
    }
}

void ReceiveModel::PacketEnded(const Packet& packet) {
    Pending<kTextBufferSize> text(lines_[Text]);
    Pending<kHexBufferSize> hex(lines_[Hex]);

    // The same prefix for both views, but for the time since that view's line before.
    char16_t prefix[64];
    const QString answer = answerUs_ >= 0 ? AnswerText(answerUs_) : QString();
    for (View view : {Text, Hex}) {
        int n = 0;
        if (stamps_ != Timestamps::Off) {
            n = StampText(view, packet.firstUs / 1000, prefix);
        }
        char length[16];
        std::snprintf(length, sizeof length, "[%d] ", static_cast<int>(packet.bytes.size()));
        n = PutAscii(length, prefix, n);
        for (QChar c : answer) {
            prefix[n++] = c.unicode();
        }
        if (!answer.isEmpty()) {
            prefix[n++] = u' ';
        }
        if (view == Text) {
            text.Push(prefix, n);
        } else {
            hex.Push(prefix, n);
        }
        lines_[view].SetPrefix(n);
    }

    // A row that is full goes on in a row of its own only when more of the packet follows.
    bool textFull = false;
    auto pushText = [&](char32_t ch) {
        if (textFull) {
            text.EndLine();
            ++RecvLineCount;
            text.Push(kContinuedRow, 2);
            lines_[Text].SetPrefix(2);
            textFull = false;
        }
        char16_t units[2];
        text.Push(units, ShownUnits(ch, units));
        if (++RecvCharCount > kTextLineLimit) {
            RecvCharCount = 0;
            textFull = true;
        }
    };
    bool hexFull = false;
    for (const char c : packet.bytes) {
        const uint8_t b = static_cast<uint8_t>(c);
        FrameScanner::Found found{};
        if (checkFrames_ && scanner_.Feed(b, &found)) {
            const bool right = found.verdict == FrameVerdict::Right;
            lines_[Text].SetMark(right ? LineMark::Right : LineMark::Wrong);
            ++(right ? FramesRight : FramesWrong);
        }
        if (decoding_) {
            char32_t chars[TextDecoder::kMaxChars];
            const int n = decoder_.Feed(b, chars);
            for (int k = 0; k < n; ++k) {
                pushText(chars[k]);
            }
        } else {
            pushText(b);
        }
        if (hexFull) {
            hex.EndLine();
            ++RecvHexLineCount;
            hex.Push(kContinuedRow, 2);
            lines_[Hex].SetPrefix(2);
            hexFull = false;
        }
        hex.Push(HexCell(b), 3);
        RecvHexCharCount += 3;
        if (RecvHexCharCount > kHexLineLimit) {
            RecvHexCharCount = 0;
            hexFull = true;
        }
    }
    if (decoding_ && decoder_.HasPending()) {
        // A character the packet left unfinished shows as marks: the next packet is another.
        char32_t chars[TextDecoder::kMaxChars];
        const int n = decoder_.Finish(chars);
        for (int k = 0; k < n; ++k) {
            pushText(chars[k]);
        }
    }
    RecvCharCount = RecvHexCharCount = 0;
    text.EndLine();
    ++RecvLineCount;
    hex.EndLine();
    ++RecvHexLineCount;
    started_[Text] = started_[Hex] = false;
    if (packetHook_) {
        packetHook_(packet, answerUs_);
    }
}

}  // namespace pv
