/*
 * Computes, lays out and checks the block checks the program offers: table-driven CRCs in either
 * bit order, and the 8-bit sum, negated sum and XOR. Compute picks the arithmetic by kind. Append
 * turns the value into Bytes() bytes in a given order. EndsRight runs both over all but the last
 * Bytes() bytes and compares. The CRC tables are built together on the first CRC and found by the
 * check's place in the list, so only a BlockCheck taken from BlockChecks() or FindBlockCheck can
 * be computed as a CRC.
 */
#include "block_check.h"

#include <array>
#include <cctype>

namespace pv {
namespace {

using Kind = BlockCheck::Kind;
constexpr auto kLittle = ByteOrder::LittleFirst;
constexpr auto kBig = ByteOrder::BigFirst;

// Reverses the low `bits` bits and drops any above them: Reflect(0b0011, 4) gives 0b1100, each
// pass moving the next low bit of `value` onto the bottom of `out`.
uint32_t Reflect(uint32_t value, int bits) {
    uint32_t out = 0;
    for (int i = 0; i < bits; ++i) {
        out = (out << 1) | ((value >> i) & 1u);
    }
    return out;
}

// Shifting 1u by 32 is undefined in C++, so a full 32-bit width is answered directly; width 16
// gives 0xFFFF.
uint32_t Mask(int width) {
    return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
}

// One lookup table per CRC, built on first use: a packet check runs on every packet received.
struct CrcTable {
    std::array<uint32_t, 256> entries;
};

CrcTable MakeTable(const BlockCheck& c) {
    CrcTable t{};
    const uint32_t top = 1u << (c.width - 1);
    const uint32_t mask = Mask(c.width);
    const uint32_t reflectedPoly = Reflect(c.poly, c.width);
    // Each entry is the register after the eight shifts that one byte value causes: a reflected
    // CRC feeds bits in from the bottom and shifts right with the reflected polynomial, and the
    // other kind puts the byte in the top eight bits of the width and shifts left.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r;
        if (c.reflect) {
            r = i;
            for (int b = 0; b < 8; ++b) {
                r = (r & 1u) ? (r >> 1) ^ reflectedPoly : r >> 1;
            }
        } else {
            r = c.width >= 8 ? i << (c.width - 8) : i;
            for (int b = 0; b < 8; ++b) {
                r = (r & top) ? ((r << 1) ^ c.poly) : (r << 1);
            }
        }
        t.entries[i] = r & mask;
    }
    return t;
}

const CrcTable& TableFor(const BlockCheck& c) {
    // Indexed by the check's place in BlockChecks(); the table never changes after start-up.
    static const std::vector<CrcTable> tables = [] {
        // Checks that are not CRCs get an empty table, so each index still matches the check's
        // place in the list.
        std::vector<CrcTable> all;
        for (const BlockCheck& each : BlockChecks()) {
            all.push_back(each.kind == Kind::Crc ? MakeTable(each) : CrcTable{});
        }
        return all;
    }();
    // The pointer difference is the check's index, which holds only for an element of the vector
    // that BlockChecks() returns.
    return tables[static_cast<size_t>(&c - BlockChecks().data())];
}

uint32_t ComputeCrc(const BlockCheck& c, const uint8_t* data, size_t length) {
    const CrcTable& t = TableFor(c);
    const uint32_t mask = Mask(c.width);
    // A reflected register runs bit-reversed, so its initial value is put in that order, and the
    // result needs no reflecting back.
    uint32_t r = c.reflect ? Reflect(c.init, c.width) : c.init;
    for (size_t i = 0; i < length; ++i) {
        if (c.reflect) {
            r = (r >> 8) ^ t.entries[(r ^ data[i]) & 0xFFu];
        } else {
            // The top byte of the register meets the data byte and the register moves up a byte;
            // the mask drops what moved past the width.
            r = ((r << 8) ^ t.entries[((r >> (c.width - 8)) ^ data[i]) & 0xFFu]) & mask;
        }
    }
    return (r ^ c.xorOut) & mask;
}

// The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

uint32_t BlockCheck::Compute(const uint8_t* data, size_t length) const {
    uint32_t value = 0;
    switch (kind) {
        case Kind::Crc:
            return ComputeCrc(*this, data, length);
        case Kind::Sum:
        case Kind::TwosComplementSum:
            for (size_t i = 0; i < length; ++i) {
                value += data[i];
            }
            // Both sums keep the low eight bits; the negated one is the two's complement, so bytes
            // 0x01, 0x02 give 0x03 for SUM-8 and 0xFD for LRC. Empty data gives 0 for every
            // arithmetic check.
            return (kind == Kind::Sum ? value : 0u - value) & 0xFFu;
        case Kind::Xor:
            for (size_t i = 0; i < length; ++i) {
                value ^= data[i];
            }
            return value;
    }
    return 0;
}

std::vector<uint8_t> BlockCheck::Append(const uint8_t* data, size_t length, ByteOrder order) const {
    const uint32_t value = Compute(data, length);
    std::vector<uint8_t> out(static_cast<size_t>(Bytes()));
    for (int i = 0; i < Bytes(); ++i) {
        // Only the check's bytes come back, not the data: 0x1234 from a 16-bit check comes out as
        // 34 12 little first and as 12 34 big first.
        const int shift = order == kLittle ? 8 * i : 8 * (Bytes() - 1 - i);
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> shift);
    }
    return out;
}

bool BlockCheck::EndsRight(const uint8_t* data, size_t length, ByteOrder order) const {
    const size_t n = static_cast<size_t>(Bytes());
    if (length < n) {
        return false;
    }
    const std::vector<uint8_t> want = Append(data, length - n, order);
    for (size_t i = 0; i < n; ++i) {
        if (data[length - n + i] != want[i]) {
            return false;
        }
    }
    return true;
}

const std::vector<BlockCheck>& BlockChecks() {
    static const std::vector<BlockCheck> checks = {
        {"crc16-modbus", "CRC-16/MODBUS", Kind::Crc, 16, 0x8005, 0xFFFF, true, 0, kLittle},
        {"crc16-ccitt-false", "CRC-16/CCITT-FALSE", Kind::Crc, 16, 0x1021, 0xFFFF, false, 0, kBig},
        {"crc16-xmodem", "CRC-16/XMODEM", Kind::Crc, 16, 0x1021, 0, false, 0, kBig},
        {"crc8", "CRC-8", Kind::Crc, 8, 0x07, 0, false, 0, kBig},
        {"crc32", "CRC-32", Kind::Crc, 32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF, kLittle},
        {"sum8", "SUM-8", Kind::Sum, 8, 0, 0, false, 0, kBig},
        {"lrc", "LRC", Kind::TwosComplementSum, 8, 0, 0, false, 0, kBig},
        {"xor8", "XOR-8", Kind::Xor, 8, 0, 0, false, 0, kBig},
    };
    return checks;
}

// Returns the first check whose name matches; the pointer points into the static list, so it stays
// valid and TableFor can index by it.
const BlockCheck* FindBlockCheck(std::string_view name) {
    for (const BlockCheck& c : BlockChecks()) {
        if (SameText(name, c.name)) {
            return &c;
        }
    }
    return nullptr;
}

// On false, *order keeps its previous value.
bool ParseByteOrder(std::string_view text, ByteOrder* order) {
    if (SameText(text, "le")) {
        *order = kLittle;
    } else if (SameText(text, "be")) {
        *order = kBig;
    } else {
        return false;
    }
    return true;
}

const char* ByteOrderName(ByteOrder order) {
    return order == kLittle ? "le" : "be";
}

}  // namespace pv
