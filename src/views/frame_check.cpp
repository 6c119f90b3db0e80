/*
 * Recognizes frames made of an SOH byte, a body, two hex digits of the check and a CR. CheckFrame
 * judges one complete frame. FrameScanner finds frames in a stream one byte at a time, keeping
 * only a running XOR and where SOH bytes came, so it needs no buffer. FindRightFrame runs a
 * scanner over a byte array from an offset.
 */
#include "frame_check.h"

#include "send_composer.h"

namespace pv {

namespace {

constexpr uint8_t kCr = 0x0D;

// The value of two hex digits, or -1.
int HexPair(int high, int low) {
    const int h = HexDigitValue(static_cast<char32_t>(high));
    const int l = HexDigitValue(static_cast<char32_t>(low));
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

}  // namespace

FrameVerdict CheckFrame(const uint8_t* frame, size_t length, uint8_t soh) {
    // SOH, two digits and CR at the least.
    if (length < 4 || frame[0] != soh || frame[length - 1] != kCr) {
        return FrameVerdict::Wrong;
    }
    // The digits are the two bytes before the CR, and the check covers everything before them, SOH
    // included: a 6-byte frame has its digits at 3 and 4 and 3 covered bytes.
    const int digits = HexPair(frame[length - 3], frame[length - 2]);
    const int covered = static_cast<int>(length - 3);
    return digits >= 0 && digits == CalcBCC(frame, covered) ? FrameVerdict::Right
                                                            : FrameVerdict::Wrong;
}

void FrameScanner::Reset(uint64_t position) {
    position_ = position;
    xorSoFar_ = 0;
    sohAt_.fill(kNone);
    latestSoh_ = kNone;
    previous_[0] = previous_[1] = -1;
    sohCount_ = 0;
}

bool FrameScanner::Feed(uint8_t byte, Found* found) {
    const uint64_t at = position_++;
    if (byte == kCr) {
        bool ended = false;
        if (sohCount_ > 0) {
            ended = true;
            // A CR after any SOH ends a frame: the frame is Wrong, reaching from the latest SOH,
            // unless a match below makes it Right.
            found->verdict = FrameVerdict::Wrong;
            found->start = latestSoh_;
            found->end = at + 1;
            const int digits = HexPair(previous_[0], previous_[1]);
            if (digits >= 0) {
                // The XOR of the bytes before the digits, from the previous CR on.
                const uint8_t beforeDigits = xorSoFar_ ^ static_cast<uint8_t>(previous_[0]) ^
                                             static_cast<uint8_t>(previous_[1]);
                // sohAt_ is keyed by the XOR of the bytes before each SOH, so the XOR from that
                // SOH up to the digits is beforeDigits ^ key; it equals the digits exactly when
                // key is beforeDigits ^ digits.
                const uint64_t start = sohAt_[beforeDigits ^ digits];
                // The SOH must come before the digits, so that the frame holds all four parts.
                if (start != kNone && start + 3 <= at) {
                    found->verdict = FrameVerdict::Right;
                    found->start = start;
                }
            }
            sohAt_.fill(kNone);
        }
        xorSoFar_ = 0;
        latestSoh_ = kNone;
        sohCount_ = 0;
        previous_[0] = previous_[1] = -1;
        return ended;
    }
    if (byte == soh_) {
        // Only the first SOH for each XOR value is kept, so when several fit, the longest frame
        // wins; it is stored before the SOH byte joins the XOR.
        if (sohAt_[xorSoFar_] == kNone) {
            sohAt_[xorSoFar_] = at;
        }
        latestSoh_ = at;
        ++sohCount_;
    }
    xorSoFar_ ^= byte;
    previous_[0] = previous_[1];
    previous_[1] = byte;
    return false;
}

FrameMatch FindRightFrame(const QByteArray& bytes, uint8_t soh, qsizetype from) {
    FrameScanner scanner(soh);
    FrameScanner::Found found{};
    // A negative `from` starts at 0. The scanner counts from 0, so both positions are shifted by
    // the start; the end is one past the CR.
    for (qsizetype i = from < 0 ? 0 : from; i < bytes.size(); ++i) {
        if (scanner.Feed(static_cast<uint8_t>(bytes[i]), &found) &&
            found.verdict == FrameVerdict::Right) {
            const auto base = from < 0 ? 0 : from;
            return {base + static_cast<qsizetype>(found.start),
                    base + static_cast<qsizetype>(found.end)};
        }
    }
    return {};
}

}  // namespace pv
