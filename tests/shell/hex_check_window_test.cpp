#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "open_window.h"
#include "shell/commands_window.h"
#include "shell/hex_check_dialog.h"
#include "shell/line_panel.h"
#include "shell/send_box.h"
#include "shell/send_tools.h"
#include "shell/tfrmmodule.h"
#include "shell/window_set.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::HexLineCheck;

// CRC-16/MODBUS the plain way, bit by bit, as a device's firmware may compute it.
uint16_t ModbusCrc(const unsigned char* data, size_t length) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
    }
    return crc;
}

class HexCheckWindow : public pvtest::OpenWindow {
  protected:
    // Picks `check` in `order` (its usual one when none is given), as the dialog does.
    void Pick(pv::TfrmModule* x, const char* check, std::optional<pv::ByteOrder> order = {}) {
        HexLineCheck c = HexLineCheck::Usual(check ? pv::FindBlockCheck(check) : nullptr);
        c.order = order.value_or(c.order);
        x->sendTools->askHexCheck = [c](const HexLineCheck&) { return c; };
        x->sendTools->mnuHexCheck->trigger();
    }
    void SendHex(const QString& line) {
        w->edSendHex->setText(line);
        QTest::mouseClick(w->btnSendHex, Qt::LeftButton);
    }
};

// A Modbus RTU request built in the window reaches a far end that checks its CRC on its own;
// the field stays as typed and the status bar says what was appended.
TEST_F(HexCheckWindow, AModbusRequestArrivesWithItsCrcLowByteFirst) {
    EXPECT_TRUE(w->linePanel->checkLabel->isHidden());
    Pick(w.get(), "crc16-modbus");
    SendHex("01 03 00 00 00 0A");
    const Bytes got = pty.ReadExactly(8);
    ASSERT_EQ(got.size(), 8u);
    const uint16_t crc = ModbusCrc(got.data(), 6);
    EXPECT_EQ(got[6], crc & 0xFF);
    EXPECT_EQ(got[7], crc >> 8);
    EXPECT_EQ(got, (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
    EXPECT_EQ(w->edSendHex->text(), "01 03 00 00 00 0A");
    EXPECT_TRUE(w->linePanel->checkLabel->isVisible());
    EXPECT_EQ(w->linePanel->checkLabel->text(), "+ C5 CD");

    // None again: nothing is appended, and the bar no longer shows a check.
    Pick(w.get(), nullptr);
    EXPECT_TRUE(w->linePanel->checkLabel->isHidden());
    SendHex("01 03");
    EXPECT_EQ(pty.ReadExactly(2), (Bytes{0x01, 0x03}));
    EXPECT_TRUE(pty.ReadAvailable(50ms).empty());
}

// Every way a hex line goes out gets the check, in the order chosen; a text frame and a text
// command never do.
TEST_F(HexCheckWindow, HexCommandsAndRepeatAppendItTooButTextDoesNot) {
    Pick(w.get(), "crc16-modbus", pv::ByteOrder::BigFirst);
    pv::CommandsWindow& commands = *w->sendTools->commands;
    commands.SetCommands(
        {{QStringLiteral("read"), pv::SendCommand::Hex, QStringLiteral("01 03 00 00 00 0A"), {}, 0},
         {QStringLiteral("text"), pv::SendCommand::Text, QStringLiteral("T"), {}, 0}});
    commands.SendRow(0);
    EXPECT_EQ(pty.ReadExactly(8), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xCD, 0xC5}));
    commands.SendRow(1);
    EXPECT_EQ(pty.ReadExactly(2), (Bytes{'T', 0x0D}));
    w->edSend->setText("A");
    QTest::mouseClick(w->btnSend, Qt::LeftButton);
    EXPECT_EQ(pty.ReadExactly(2), (Bytes{'A', 0x0D}));

    Pick(w.get(), "sum8");
    w->edSendHex->setText("01 02");
    w->sendTools->askRepeat = [](const pv::SendTools::RepeatChoice&) {
        pv::SendTools::RepeatChoice c;
        c.accepted = true;
        c.hexLine = true;
        c.intervalMs = 10;
        c.count = 2;
        return c;
    };
    w->sendTools->mnuRepeat->trigger();
    EXPECT_EQ(pty.ReadExactly(6), (Bytes{0x01, 0x02, 0x03, 0x01, 0x02, 0x03}));
    EXPECT_EQ(w->linePanel->checkLabel->text(), "+ 03");
    EXPECT_TRUE(pty.ReadAvailable(50ms).empty());
}

// The choice is the window's: kept under its own key, back at the next start, and a new
// window starts from its opener's.
TEST_F(HexCheckWindow, EachWindowKeepsItsOwnChoice) {
    Pick(w.get(), "crc16-ccitt-false", pv::ByteOrder::LittleFirst);
    EXPECT_EQ(Stored().value("HexLineCheck").toObject(),
              (QJsonObject{{"check", "crc16-ccitt-false"}, {"order", "le"}}));
    w->mnuNewWindow->trigger();
    pv::TfrmModule* second = w->Windows().Windows().value(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->sendBox->HexCheck(),
              (HexLineCheck{pv::FindBlockCheck("crc16-ccitt-false"), pv::ByteOrder::LittleFirst}));
    Pick(second, "crc32");
    EXPECT_EQ(Stored().value("Windows").toArray().at(0).toObject().value("HexLineCheck"),
              (QJsonObject{{"check", "crc32"}, {"order", "le"}}));

    Start();
    EXPECT_EQ(w->sendBox->HexCheck(),
              (HexLineCheck{pv::FindBlockCheck("crc16-ccitt-false"), pv::ByteOrder::LittleFirst}));
}

// Picking a check in the dialog sets its usual order; a one-byte check has none to choose.
// The hex line is shown with what it would get.
TEST(HexCheckDialog, PickingACheckShowsItsUsualOrderAndTheLine) {
    const HexLineCheck start{pv::FindBlockCheck("crc16-modbus"), pv::ByteOrder::BigFirst};
    pv::HexCheckDialog dialog(nullptr, start, QByteArray::fromHex("01030000000A"), pv::kEnglish);
    EXPECT_EQ(dialog.Choice(), start);
    EXPECT_TRUE(dialog.bigFirst->isChecked());
    EXPECT_EQ(dialog.preview->text(), "The hex line now goes out as: 01 03 00 00 00 0A + CD C5");

    struct Case {
        const char* check;
        bool big;
        bool ordered;
    };
    for (const Case& c : {Case{"crc16-xmodem", true, true}, Case{"crc32", false, true},
                          Case{"xor8", true, false}}) {
        SCOPED_TRACE(c.check);
        dialog.checks->setCurrentText(QString::fromLatin1(pv::FindBlockCheck(c.check)->title));
        EXPECT_EQ(dialog.bigFirst->isChecked(), c.big);
        EXPECT_EQ(dialog.bigFirst->isEnabled(), c.ordered);
        EXPECT_EQ(dialog.Choice().check, pv::FindBlockCheck(c.check));
    }
    dialog.checks->setCurrentIndex(0);
    EXPECT_EQ(dialog.Choice().check, nullptr);
    EXPECT_EQ(dialog.preview->text(), "The hex line now goes out as: 01 03 00 00 00 0A");
    EXPECT_EQ(dialog.checks->count(), static_cast<int>(pv::BlockChecks().size()) + 1);
}

}  // namespace
