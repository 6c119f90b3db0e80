#include "views/block_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pv {
namespace {

const uint8_t* Bytes(const char* text) {
    return reinterpret_cast<const uint8_t*>(text);
}

// The published check value of each algorithm over the nine bytes "123456789", and how it
// goes on the line in the algorithm's usual order.
TEST(BlockCheckTest, CheckValuesOfTheNineDigits) {
    struct Case {
        const char* name;
        uint32_t check;
        std::vector<uint8_t> usual;
    };
    const std::vector<Case> cases = {
        {"crc16-modbus", 0x4B37, {0x37, 0x4B}},
        {"crc16-ccitt-false", 0x29B1, {0x29, 0xB1}},
        {"crc16-xmodem", 0x31C3, {0x31, 0xC3}},
        {"crc8", 0xF4, {0xF4}},
        {"crc32", 0xCBF43926, {0x26, 0x39, 0xF4, 0xCB}},
        {"sum8", 0xDD, {0xDD}},
        {"lrc", 0x23, {0x23}},
        {"xor8", 0x31, {0x31}},
    };
    ASSERT_EQ(BlockChecks().size(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockCheck* check = FindBlockCheck(c.name);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->Compute(Bytes("123456789"), 9), c.check);
        EXPECT_EQ(check->Append(Bytes("123456789"), 9, check->usualOrder), c.usual);
        EXPECT_EQ(check->Compute(nullptr, 0), check->Compute(Bytes(""), 0));
    }
}

TEST(BlockCheckTest, ByteOrderAndTheCheckAtTheEnd) {
    const BlockCheck* modbus = FindBlockCheck("CRC16-Modbus");
    ASSERT_NE(modbus, nullptr);
    // A Modbus RTU read of ten holding registers from address 0 of device 1.
    const std::vector<uint8_t> request = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    EXPECT_EQ(modbus->Append(request.data(), request.size(), ByteOrder::LittleFirst),
              (std::vector<uint8_t>{0xC5, 0xCD}));
    EXPECT_EQ(modbus->Append(request.data(), request.size(), ByteOrder::BigFirst),
              (std::vector<uint8_t>{0xCD, 0xC5}));

    std::vector<uint8_t> frame = request;
    frame.insert(frame.end(), {0xC5, 0xCD});
    EXPECT_TRUE(modbus->EndsRight(frame.data(), frame.size(), ByteOrder::LittleFirst));
    EXPECT_FALSE(modbus->EndsRight(frame.data(), frame.size(), ByteOrder::BigFirst));
    frame[2] ^= 0x01;
    EXPECT_FALSE(modbus->EndsRight(frame.data(), frame.size(), ByteOrder::LittleFirst));
    // Shorter than the check itself: never right, never read outside the bytes.
    EXPECT_FALSE(modbus->EndsRight(frame.data(), 1, ByteOrder::LittleFirst));
    // A check alone is right for no bytes at all (the CRC of nothing is its start value).
    const std::vector<uint8_t> empty = modbus->Append(nullptr, 0, ByteOrder::LittleFirst);
    EXPECT_TRUE(modbus->EndsRight(empty.data(), empty.size(), ByteOrder::LittleFirst));
}

TEST(BlockCheckTest, NamesAndOrders) {
    EXPECT_EQ(FindBlockCheck("crc16"), nullptr);
    EXPECT_EQ(FindBlockCheck(""), nullptr);
    ByteOrder order = ByteOrder::LittleFirst;
    EXPECT_TRUE(ParseByteOrder("BE", &order));
    EXPECT_EQ(order, ByteOrder::BigFirst);
    EXPECT_TRUE(ParseByteOrder("le", &order));
    EXPECT_EQ(order, ByteOrder::LittleFirst);
    EXPECT_FALSE(ParseByteOrder("little", &order));
    EXPECT_STREQ(ByteOrderName(ByteOrder::BigFirst), "be");
}

}  // namespace
}  // namespace pv
