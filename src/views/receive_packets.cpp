// The packet mode of ReceiveModel: a packet, not byte 13, makes the line of both views.
#include "receive_model.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "hex_text.h"
#include "receive_rows.h"

namespace pv {

using namespace receive_rows;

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
        if (checkFrames_) {
            CheckFrameByte(b);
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
