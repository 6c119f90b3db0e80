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
    char length[16];
    std::snprintf(length, sizeof length, "[%d] ", static_cast<int>(packet.bytes.size()));
    QString lead = QString::fromLatin1(length);
    if (answerUs_ >= 0) {
        lead += AnswerText(answerUs_) + u' ';
    }
    ShowBlock(packet.bytes, packet.firstUs, lead, false);
    if (packetHook_) {
        packetHook_(packet, answerUs_);
    }
}

void ReceiveModel::ShowSent(const QByteArray& bytes, int64_t firstUs) {
    if (!PacketMode()) {
        // The sent bytes stand on lines of their own: a received line under way ends here,
        // and what arrives next begins a new one.
        EndLines();
    }
    ShowBlock(bytes, firstUs, QStringLiteral("\u2192 "), true);
}

void ReceiveModel::ShowBlock(const QByteArray& bytes, int64_t firstUs, const QString& lead,
                             bool sent) {
    Pending<kTextBufferSize> text(lines_[Text]);
    Pending<kHexBufferSize> hex(lines_[Hex]);

    // The same prefix for both views, but for the time since that view's line before.
    char16_t prefix[64];
    for (View view : {Text, Hex}) {
        int n = 0;
        if (stamps_ != Timestamps::Off) {
            n = StampText(view, firstUs / 1000, prefix);
        }
        for (QChar c : lead) {
            prefix[n++] = c.unicode();
        }
        if (view == Text) {
            text.Push(prefix, n);
        } else {
            hex.Push(prefix, n);
        }
        lines_[view].SetPrefix(n);
        if (sent) {
            lines_[view].SetSent();
        }
    }

    // A row that is full goes on in a row of its own only when more of the block follows.
    const auto continueRow = [&](auto& run, View view) {
        run.EndLine();
        ++LineCounter(view);
        run.Push(kContinuedRow, 2);
        lines_[view].SetPrefix(2);
        if (sent) {
            lines_[view].SetSent();
        }
    };
    bool textFull = false;
    auto pushText = [&](char32_t ch) {
        if (textFull) {
            continueRow(text, Text);
            textFull = false;
        }
        char16_t units[2];
        text.Push(units, ShownUnits(ch, units));
        if (++RecvCharCount > kTextLineLimit) {
            RecvCharCount = 0;
            textFull = true;
        }
    };
    // Sent bytes are a stream of their own: they never finish or break a received character.
    TextDecoder ownDecoder;
    TextDecoder& decoder = sent ? ownDecoder : decoder_;
    if (sent && decoding_) {
        ownDecoder.SetEncoding(decoder_.Encoding());
    }
    bool hexFull = false;
    const bool blockCheck = !sent && packetCheck_.check != nullptr;
    for (const char c : bytes) {
        const uint8_t b = static_cast<uint8_t>(c);
        if (checkFrames_ && !sent && !blockCheck) {
            CheckFrameByte(b);
        }
        if (decoding_) {
            char32_t chars[TextDecoder::kMaxChars];
            const int n = decoder.Feed(b, chars);
            for (int k = 0; k < n; ++k) {
                pushText(chars[k]);
            }
        } else {
            pushText(b);
        }
        if (hexFull) {
            continueRow(hex, Hex);
            hexFull = false;
        }
        hex.Push(HexCell(b), 3);
        RecvHexCharCount += 3;
        if (RecvHexCharCount > kHexLineLimit) {
            RecvHexCharCount = 0;
            hexFull = true;
        }
    }
    if (decoding_ && decoder.HasPending()) {
        // A character the block left unfinished shows as marks: the next block is another.
        char32_t chars[TextDecoder::kMaxChars];
        const int n = decoder.Finish(chars);
        for (int k = 0; k < n; ++k) {
            pushText(chars[k]);
        }
    }
    if (blockCheck) {
        Mark(packetCheck_.EndsRight(WithoutEnd(bytes, packets_.Rules().end)));
    }
    RecvCharCount = RecvHexCharCount = 0;
    text.EndLine();
    ++RecvLineCount;
    hex.EndLine();
    ++RecvHexLineCount;
    started_[Text] = started_[Hex] = false;
}

}  // namespace pv
