#pragma once

// What the line path and the packet path of ReceiveModel both use to build rows: the character
// each byte shows as, and the stack buffer a run is gathered in. Private to the receive model.

#include <QChar>

#include <array>
#include <cstdint>

#include "receive_model.h"
#include "text_decoder.h"
#include "view_lines.h"

namespace pv::receive_rows {

inline constexpr uint8_t kCarriageReturn = 13;

// Bytes 0x80..0x9F as the Windows-1252 characters. Where that code page leaves a gap, a
// hollow shape: each of those bytes must still look like no other.
inline constexpr char16_t kHighControlChars[32] = {
    0x20AC, 0x25A1, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87, 81 square
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x25C7, 0x017D, 0x25B3,  // 88..8F, 8D diamond, 8F
    0x25BD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97, 90 triangle
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x25CB, 0x017E, 0x0178,  // 98..9F, 9D circle
};

// A0 (no-break space) would look like a blank: the open box with shoulders that stands for
// it. AD (soft hyphen) is invisible: a hollow rectangle.
inline constexpr char16_t kNoBreakSpaceChar = 0x237D;
inline constexpr char16_t kSoftHyphenChar = 0x25AD;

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

inline constexpr TextTable kTextTable;

// The longest pending runs between flushes: a text line of 81 characters (of one unit each in
// the byte rule; a longer one flushes early), a hex line of 54 cells. Guarded anyway, so counters
// set from outside can never overrun the buffers.
inline constexpr int kTextBufferSize = ReceiveModel::kTextLineLimit + 1;
inline constexpr int kHexBufferSize = ReceiveModel::kHexLineLimit + 3;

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

// How a decoded character shows: controls as the byte rule shows them, C1 controls (which
// nothing would draw) as a replacement mark, the rest as itself. Returns the UTF-16 units.
inline int ShownUnits(char32_t ch, char16_t out[2]) {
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

}  // namespace pv::receive_rows
