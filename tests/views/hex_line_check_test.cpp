#include "views/hex_line_check.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace pv {
namespace {

const QByteArray kModbusRead = QByteArray::fromHex("01030000000A");

HexLineCheck Check(const char* name, ByteOrder order) {
    return {FindBlockCheck(name), order};
}

// What goes out after a line: nothing without a check or without bytes, else the check in
// the order chosen, whatever the check's usual order is.
TEST(HexLineCheckTest, AppendsInTheOrderChosen) {
    struct Case {
        HexLineCheck check;
        QByteArray line;
        QByteArray appended;
    };
    const Case cases[] = {
        {{}, kModbusRead, {}},
        {Check("crc16-modbus", ByteOrder::LittleFirst), {}, {}},
        {Check("crc16-modbus", ByteOrder::LittleFirst), kModbusRead, QByteArray::fromHex("C5CD")},
        {Check("crc16-modbus", ByteOrder::BigFirst), kModbusRead, QByteArray::fromHex("CDC5")},
        {Check("crc16-ccitt-false", ByteOrder::LittleFirst), "123456789",
         QByteArray::fromHex("B129")},
        {Check("crc32", ByteOrder::BigFirst), "123456789", QByteArray::fromHex("CBF43926")},
        {Check("lrc", ByteOrder::BigFirst), "123456789", QByteArray::fromHex("23")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toHex().toStdString());
        EXPECT_EQ(c.check.For(c.line), c.appended);
    }
    EXPECT_EQ(AppendedText(QByteArray::fromHex("C40B")), "+ C4 0B");
    EXPECT_EQ(AppendedText({}), "");
}

// Every check in either order comes back as stored; what cannot be read, or names a check no
// longer known, is none, and an order that cannot be read is the check's usual one.
TEST(HexLineCheckTest, KeptInTheSettingsAndReadBackSafely) {
    for (const BlockCheck& c : BlockChecks()) {
        for (ByteOrder order : {ByteOrder::LittleFirst, ByteOrder::BigFirst}) {
            const HexLineCheck kept{&c, order};
            const HexLineCheck read = HexLineCheck::FromJson(kept.ToJson());
            EXPECT_EQ(read.check, &c);
            EXPECT_EQ(read.order, order) << c.name;
        }
    }
    EXPECT_EQ(HexLineCheck::FromJson(HexLineCheck{}.ToJson()).check, nullptr);
    for (const QJsonValue& bad :
         {QJsonValue(), QJsonValue(3), QJsonValue(QStringLiteral("crc16-modbus")),
          QJsonValue(QJsonObject{{"check", "crc99"}, {"order", "le"}}),
          QJsonValue(QJsonObject{{"check", 16}})}) {
        EXPECT_EQ(HexLineCheck::FromJson(bad).check, nullptr);
    }
    const HexLineCheck usual =
        HexLineCheck::FromJson(QJsonObject{{"check", "crc16-ccitt-false"}, {"order", "middle"}});
    EXPECT_EQ(usual.check, FindBlockCheck("crc16-ccitt-false"));
    EXPECT_EQ(usual.order, ByteOrder::BigFirst);
}

}  // namespace
}  // namespace pv
