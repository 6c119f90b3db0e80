#include "receive_model.h"

#include <algorithm>

#include <QDateTime>
#include <QTime>

#include "hex_text.h"
#include "receive_rows.h"

namespace pv {

using namespace receive_rows;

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

void ReceiveModel::ShowReceived(const uint8_t* bytes, size_t count, bool endsMessage) {
    BytesShown += count;
    if (PacketMode()) {
        packets_.Feed(bytes, count, NowUs(), *this, endsMessage);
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
            if (checkFrames_) {
                CheckFrameByte(b);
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

}  // namespace pv
