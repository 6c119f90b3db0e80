/*
 * Turns bytes into hex text and reads hex digits back. A table built at compile time holds three
 * UTF-16 units per byte: HexCell points into it, and FormatHexLine copies those cells in order.
 */
#include "hex_text.h"

#include <array>

namespace pv {

namespace {

struct HexTable {
    std::array<char16_t, 256 * 3> cells{};
    constexpr HexTable() {
        constexpr char kDigits[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            // Byte 0xC4 (196) fills cells 588 to 590 with 'C', '4' and a blank.
            cells[b * 3] = static_cast<char16_t>(kDigits[b >> 4]);
            cells[b * 3 + 1] = static_cast<char16_t>(kDigits[b & 0x0F]);
            cells[b * 3 + 2] = u' ';
        }
    }
};

constexpr HexTable kHexTable;

}  // namespace

const char16_t* HexCell(uint8_t byte) {
    return &kHexTable.cells[byte * 3];
}

QString FormatHexLine(const QByteArray& bytes) {
    // Three units per byte, and the loop below writes every one, so no uninitialized unit is left.
    QString line(bytes.size() * 3, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(line.data());
    for (const char c : bytes) {
        const char16_t* cell = HexCell(static_cast<uint8_t>(c));
        *out++ = cell[0];
        *out++ = cell[1];
        *out++ = cell[2];
    }
    return line;
}

int HexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'A' && c <= U'F') {
        return static_cast<int>(c - U'A') + 10;
    }
    if (c >= U'a' && c <= U'f') {
        return static_cast<int>(c - U'a') + 10;
    }
    return -1;
}

}  // namespace pv
