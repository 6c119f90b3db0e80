#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// Which end of a multi-byte check goes on the line first.
enum class ByteOrder : uint8_t { LittleFirst, BigFirst };

// One block check a device may append to its bytes. CRCs follow the usual parameter model
// (width, polynomial, initial value, reflection, final XOR); the three 8-bit arithmetic checks
// have no polynomial.
struct BlockCheck {
    enum class Kind : uint8_t { Crc, Sum, TwosComplementSum, Xor };

    const char* name;   // as scripts and settings name it, such as "crc16-modbus"
    const char* title;  // as the window shows it, such as "CRC-16/MODBUS"
    Kind kind;
    int width;  // in bits: 8, 16 or 32
    uint32_t poly;
    uint32_t init;
    bool reflect;  // input and output reflected together, as every check here has them
    uint32_t xorOut;
    ByteOrder usualOrder;  // how the protocols that use it send it

    int Bytes() const { return width / 8; }
    uint32_t Compute(const uint8_t* data, size_t length) const;
    // The check of `data` as it goes on the line, in `order`.
    std::vector<uint8_t> Append(const uint8_t* data, size_t length, ByteOrder order) const;
    // True when `data` ends with the right check, in `order`, of the bytes before it.
    bool EndsRight(const uint8_t* data, size_t length, ByteOrder order) const;
};

// Every check the program offers, in the order menus list them.
const std::vector<BlockCheck>& BlockChecks();
// The check of that name (case-insensitive), or null.
const BlockCheck* FindBlockCheck(std::string_view name);
// "le" or "be", as scripts and settings write a byte order; false for anything else.
bool ParseByteOrder(std::string_view text, ByteOrder* order);
const char* ByteOrderName(ByteOrder order);

}  // namespace pv
