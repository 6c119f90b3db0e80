/*
 * Checks how the main window reads its stored settings at start and writes them back, using the
 * WindowTest fixture's settings folder, its Start and its helpers for writing and reading the
 * settings file. Port settings are written only by an open that succeeds, and each page stores
 * just the values last opened on it; failed or refused opens, command-line filling and plain
 * reading leave the file as it was. Stored values of the wrong kind or out of bounds read as
 * defaults, a damaged file is set aside at the next save, and View menu choices are stored as made
 * and come back at restart.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "shell/tfrmmodule.h"
#include "shell/view_menu.h"
#include "support/loopback_server.h"
#include "support/modal_box.h"
#include "support/pty_pair.h"
#include "support/wait.h"
#include "window_fixture.h"

namespace {

using pv::TfrmModule;

// The sixteen names COM1 to COM16 that the tests expect in the port box at a default start.
QStringList ComList() {
    QStringList names;
    for (int i = 1; i <= 16; ++i) {
        names << QStringLiteral("COM%1").arg(i);
    }
    return names;
}

// Every item text of a combo box, in order, so lists can be compared whole.
QStringList Items(const QComboBox* c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i) {
        items << c->itemText(i);
    }
    return items;
}

class SettingsWindow : public pvtest::WindowTest {
  protected:
    void ExpectDefaults() const {
        EXPECT_EQ(w->pcPort->currentWidget(), w->tsCom);
        EXPECT_EQ(w->PortType(), pv::kSerialLink);
        EXPECT_EQ(w->cmbPort->currentText(), "COM1");
        EXPECT_EQ(Items(w->cmbPort), ComList());
        EXPECT_EQ(w->cmbPort->currentIndex(), 0);
        EXPECT_EQ(w->cmbBaudrate->currentText(), "115200,n,8,1");
        EXPECT_EQ(w->edIP->text(), "192.168.1.101");
        EXPECT_EQ(w->edPort->text(), "5003");
        EXPECT_EQ(w->LanguageIndex, pv::kEnglish);
        EXPECT_EQ(w->LanguageFlag, "English");
        EXPECT_EQ(w->btnOpen->text(), "Open Communication Port");
    }
};

TEST_F(SettingsWindow, FirstStartShowsDefaultsAndCreatesNothing) {
    Start();
    ExpectDefaults();
    w->close();
    w.reset();
    // Closing the window writes no defaults: neither the settings file nor the TALVEX entry in the
    // settings folder exists afterwards.
    EXPECT_FALSE(QFile::exists(SettingsPath()));
    EXPECT_FALSE(QFile::exists(settingsFolder.Path() + QStringLiteral("/TALVEX")));
}

TEST_F(SettingsWindow, ComOpenIsStoredAndShownAtRestart) {
    pvtest::PtyPair pty;
    // The pty's slave path is a real port the COM page can open, and it is not in the COM list.
    const QString port = QString::fromStdString(pty.SlavePath());
    Start();
    w->pcPort->setCurrentWidget(w->tsCom);
    w->cmbPort->setEditText(port);
    w->cmbBaudrate->setEditText(QStringLiteral("9600,e,8,1"));
    // Typed on the other page but never opened there: not what the NET settings are.
    w->edIP->setText(QStringLiteral("10.9.8.7"));
    w->edPort->setText(QStringLiteral("77"));
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 1);

    const QJsonObject s = Stored();
    EXPECT_EQ(s.value("TYPE"), QJsonValue(0));
    EXPECT_EQ(s.value("ComPortName").toString(), port);
    EXPECT_EQ(s.value("ComBaudRate").toString(), "9600,e,8,1");
    EXPECT_EQ(s.value("NetIP").toString(), "192.168.1.101");
    EXPECT_EQ(s.value("NetPort").toString(), "5003");
    EXPECT_FALSE(s.contains("LanguageFlag"));  // only a language command writes that

    // A second click on Open closes the link before the restart.
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    Start();
    EXPECT_EQ(w->pcPort->currentWidget(), w->tsCom);
    EXPECT_EQ(w->PortType(), pv::kSerialLink);
    EXPECT_EQ(w->cmbPort->currentText(), port);  // not in the list: stands as the text
    EXPECT_EQ(Items(w->cmbPort), ComList());
    EXPECT_EQ(w->cmbBaudrate->currentText(), "9600,e,8,1");
    // The baud box still holds 18 entries after the stored text is restored.
    EXPECT_EQ(w->cmbBaudrate->count(), 18);
    EXPECT_EQ(w->edIP->text(), "192.168.1.101");
    EXPECT_EQ(w->edPort->text(), "5003");

    // The restored text opens the same port again.
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_EQ(w->OpenTag(), 1);
    EXPECT_TRUE(pvtest::LinkOpen(w->Session));
}

TEST_F(SettingsWindow, CommandLinePortFillsTheComPageAndStoresNothing) {
    pvtest::PtyPair pty;
    const QString port = QString::fromStdString(pty.SlavePath());
    // The NET page it starts on points at this machine: should the page not change, the Open
    // below must not reach out to another one.
    WriteJson({{"TYPE", 1},
               {"NetIP", "127.0.0.1"},
               {"NetPort", QString::number(pvtest::RefusingPort())},
               {"ComPortName", "ttyUSB9"},
               {"ComBaudRate", "4800,n,8,1"}});
    // Byte copy of the file before any action, to show that later steps leave it untouched.
    const QByteArray before = StoredBytes();
    Start();
    ASSERT_EQ(w->pcPort->currentWidget(), w->tsNet);

    // Switches to the COM page and fills both texts, yet opens nothing and writes nothing.
    w->FillComPage(port, QStringLiteral("9600,e,8,1"));
    ASSERT_EQ(w->pcPort->currentWidget(), w->tsCom);
    EXPECT_EQ(w->cmbPort->currentText(), port);
    EXPECT_EQ(w->cmbBaudrate->currentText(), "9600,e,8,1");
    EXPECT_EQ(w->OpenTag(), 0);
    EXPECT_FALSE(pvtest::LinkOpen(w->Session));
    EXPECT_EQ(StoredBytes(), before);

    // Only the name given: the settings box keeps what was stored.
    w->FillComPage(QStringLiteral("ttyS3"), QString());
    EXPECT_EQ(w->cmbBaudrate->currentText(), "9600,e,8,1");
    // Puts the pty's path back so the open below reaches a real port.
    w->FillComPage(port, QString());

    // The user's open takes them and stores them, as if typed.
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 1);
    EXPECT_EQ(Stored().value("TYPE"), QJsonValue(0));
    EXPECT_EQ(Stored().value("ComPortName").toString(), port);
    EXPECT_EQ(Stored().value("ComBaudRate").toString(), "9600,e,8,1");
}

TEST_F(SettingsWindow, NetOpenIsStoredAndShownAtRestart) {
    pvtest::PtyPair pty;
    const QString port = QString::fromStdString(pty.SlavePath());
    pvtest::LoopbackServer server;
    Start();

    // A COM open first, so the COM settings have a value of their own.
    w->cmbPort->setEditText(port);
    w->cmbBaudrate->setEditText(QStringLiteral("19200,n,8,1"));
    // Open, then Open again: the COM values are stored and the link is closed before the NET page
    // is tried.
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 1);
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 0);

    // Typed into the COM page after that open, then left for the NET page.
    w->cmbPort->setEditText(QStringLiteral("/dev/typed-later"));
    w->cmbBaudrate->setEditText(QStringLiteral("4800,n,8,1"));
    w->pcPort->setCurrentWidget(w->tsNet);
    w->edIP->setText(QStringLiteral("127.0.0.1"));
    w->edPort->setText(QString::fromStdString(server.PortText()));
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    // The TCP connect completes on the event loop, so the open tag is polled rather than read
    // once.
    PV_TRY_VERIFY(w->OpenTag() == 1);
    ASSERT_TRUE(server.Accept());

    const QJsonObject s = Stored();
    EXPECT_EQ(s.value("TYPE"), QJsonValue(1));
    EXPECT_EQ(s.value("NetIP").toString(), "127.0.0.1");
    EXPECT_EQ(s.value("NetPort").toString(), QString::fromStdString(server.PortText()));
    // The COM values are those of the earlier COM open, not /dev/typed-later and 4800,n,8,1.
    EXPECT_EQ(s.value("ComPortName").toString(), port);
    EXPECT_EQ(s.value("ComBaudRate").toString(), "19200,n,8,1");

    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    Start();
    EXPECT_EQ(w->pcPort->currentWidget(), w->tsNet);
    EXPECT_EQ(w->PortType(), pv::kNetLink);
    EXPECT_EQ(w->edIP->text(), "127.0.0.1");
    EXPECT_EQ(w->edPort->text(), QString::fromStdString(server.PortText()));
    EXPECT_EQ(w->cmbPort->currentText(), port);
    EXPECT_EQ(w->cmbBaudrate->currentText(), "19200,n,8,1");
}

TEST_F(SettingsWindow, FailedOpenWritesNothing) {
    // A complete, valid settings file, kept as bytes so the stored pass can compare byte for byte.
    const QByteArray before = QJsonDocument(QJsonObject{{"TYPE", 0},
                                                        {"ComPortName", "COM7"},
                                                        {"ComBaudRate", "9600,n,8,1"},
                                                        {"NetIP", "127.0.0.1"},
                                                        {"NetPort", "1"}})
                                  .toJson();
    // First with no settings file, then with this one: each pass tries a missing device on COM and
    // a refusing port on NET, and both opens must fail with a box.
    for (bool stored : {false, true}) {
        if (stored) {
            WriteFile(before);
        }
        Start();
        w->pcPort->setCurrentWidget(w->tsCom);
        w->cmbPort->setEditText(QStringLiteral("/dev/portvane-missing"));
        EXPECT_TRUE(pvtest::CloseNextBox([&] { w->btnOpen->click(); }).shown);
        w->pcPort->setCurrentWidget(w->tsNet);
        w->edIP->setText(QStringLiteral("127.0.0.1"));
        w->edPort->setText(QString::number(pvtest::RefusingPort()));
        EXPECT_TRUE(pvtest::CloseNextBox([&] { w->btnOpen->click(); }).shown);
        EXPECT_EQ(w->OpenTag(), 0);
        // A failed open neither rewrites an existing file nor creates one.
        if (stored) {
            EXPECT_EQ(StoredBytes(), before);
        } else {
            EXPECT_FALSE(QFile::exists(SettingsPath()));
        }
    }
}

// Texts refused as unreadable on one page are not stored by a later open on the other.
TEST_F(SettingsWindow, RefusedTextsAreNotStoredByTheOtherPagesOpen) {
    pvtest::PtyPair pty;
    pvtest::LoopbackServer server;
    Start();
    w->pcPort->setCurrentWidget(w->tsNet);
    w->edIP->setText(QStringLiteral("127.0.0.1"));
    // 70000 is above the largest TCP port number, 65535, so the NET open is refused.
    w->edPort->setText(QStringLiteral("70000"));
    EXPECT_TRUE(pvtest::CloseNextBox([&] { w->btnOpen->click(); }).shown);
    w->pcPort->setCurrentWidget(w->tsCom);
    w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
    // The parity letter x is refused too, so after both refusals the file is still absent.
    w->cmbBaudrate->setEditText(QStringLiteral("4800,x,8,1"));
    EXPECT_TRUE(pvtest::CloseNextBox([&] { w->btnOpen->click(); }).shown);
    EXPECT_FALSE(QFile::exists(SettingsPath()));

    // The COM page opens once corrected: the refused port is not what gets stored.
    w->cmbBaudrate->setEditText(QStringLiteral("4800,n,8,1"));
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 1);
    EXPECT_EQ(Stored().value("ComBaudRate").toString(), "4800,n,8,1");
    // NetPort is still the default 5003: the refused 70000 was not saved with the COM open.
    EXPECT_EQ(Stored().value("NetPort").toString(), "5003");
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);

    // And the other way round: a refused line settings text stays out of a NET open's save.
    w->cmbBaudrate->setEditText(QStringLiteral("abc"));
    EXPECT_TRUE(pvtest::CloseNextBox([&] { w->btnOpen->click(); }).shown);
    w->pcPort->setCurrentWidget(w->tsNet);
    w->edPort->setText(QString::fromStdString(server.PortText()));
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    // The connect ends on the event loop; the save comes with it.
    PV_TRY_VERIFY(Stored().value("NetPort").toString() ==
                  QString::fromStdString(server.PortText()));
    EXPECT_EQ(w->OpenTag(), 1);
    // The COM values of the earlier open stay; the refused abc did not replace them.
    EXPECT_EQ(Stored().value("ComBaudRate").toString(), "4800,n,8,1");
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
}

TEST_F(SettingsWindow, StoredValuesAsTheWindowReadsThem) {
    struct Case {
        const char* what;
        QByteArray file;
        // Pointer to the member holding the expected page, read from the window of each start.
        QWidget* TfrmModule::*page;
        int portType;
        QString portText;
        QString languageFlag;
        int languageIndex;
    } cases[] = {
        {"TYPE 2", R"({"TYPE": 2, "NetIP": "127.0.0.1"})", &TfrmModule::tsNet, pv::kNetLink, "COM1",
         "English", pv::kEnglish},
        {"flag in other case", R"({"TYPE": 0, "LanguageFlag": "chinesegb"})", &TfrmModule::tsCom,
         pv::kSerialLink, "COM1", "chinesegb", pv::kEnglish},
        {"empty port name", R"({"TYPE": 0, "ComPortName": ""})", &TfrmModule::tsCom,
         pv::kSerialLink, "", "English", pv::kEnglish},
        {"simplified", R"({"LanguageFlag": "ChineseGB"})", &TfrmModule::tsCom, pv::kSerialLink,
         "COM1", "ChineseGB", pv::kSimplifiedChinese},
    };
    // TYPE 2 reads as a NET link. The language flag is kept as stored, but only the exact spelling
    // ChineseGB selects Simplified Chinese, so chinesegb leaves English in force. An empty stored
    // port name stands as an empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.file);
        Start();
        EXPECT_EQ(w->pcPort->currentWidget(), w.get()->*c.page);
        EXPECT_EQ(w->PortType(), c.portType);
        EXPECT_EQ(w->cmbPort->currentText(), c.portText);
        EXPECT_EQ(Items(w->cmbPort), ComList());
        EXPECT_EQ(w->LanguageFlag, c.languageFlag);
        EXPECT_EQ(w->LanguageIndex, c.languageIndex);
        // In the English cases the title and the Open button text are English too.
        if (c.languageIndex == 0) {
            EXPECT_EQ(w->windowTitle(), "Portvane 0150");
            EXPECT_EQ(w->btnOpen->text(), "Open Communication Port");
        }
    }
}

// The View menu shows what is stored under its keys, anything unknown as the default, and
// stores each choice at once.
TEST_F(SettingsWindow, ViewChoicesAreStoredAndShownAtRestart) {
    using pv::TextEncoding;
    using pv::Timestamps;
    // An empty file gives the defaults, valid names give their choices, and a lowercase encoding
    // name, a number for the timestamps or a string for the frame switch each read as the default.
    struct Case {
        const char* file;
        TextEncoding encoding;
        Timestamps timestamps;
        bool checkFrames;
    } cases[] = {
        {"{}", TextEncoding::Bytes, Timestamps::Off, false},
        {R"({"TextEncoding": "GB18030", "Timestamps": "Delta", "CheckFrames": true})",
         TextEncoding::Gb18030, Timestamps::Delta, true},
        {R"({"TextEncoding": "Big5", "Timestamps": "Time"})", TextEncoding::Big5, Timestamps::Time,
         false},
        {R"({"TextEncoding": "utf-8", "Timestamps": 1, "CheckFrames": "true"})",
         TextEncoding::Bytes, Timestamps::Off, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(c.file);
        Start();
        const pv::ViewOptions o = w->viewMenu->Options();
        EXPECT_EQ(o.encoding, c.encoding);
        EXPECT_EQ(o.timestamps, c.timestamps);
        EXPECT_EQ(o.checkFrames, c.checkFrames);
        // The checked action is found by using the enum value as its index in the menu's action
        // list.
        EXPECT_TRUE(w->viewMenu->encodings[static_cast<int>(c.encoding)]->isChecked());
        EXPECT_TRUE(w->viewMenu->timestamps[static_cast<int>(c.timestamps)]->isChecked());
        EXPECT_EQ(w->viewMenu->checkFrames->isChecked(), c.checkFrames);
    }

    WriteFile("{}");
    Start();
    // Counts changed signals: each of the four triggers below must emit exactly one.
    QSignalSpy changed(w->viewMenu, &pv::ViewMenu::changed);
    // Index 1 of the encodings is UTF-8 and index 2 of the timestamps is Delta, as the stored
    // texts below show.
    w->viewMenu->encodings[1]->trigger();
    w->viewMenu->timestamps[2]->trigger();
    w->viewMenu->checkFrames->trigger();
    pv::PacketRules packets;
    packets.gapMs = 20;
    packets.end = "\r\n";
    // The packet dialog answers here: it checks the rules it is handed, then returns a gap of 20
    // ms with CR LF as the end, accepted.
    w->viewMenu->askPackets = [&packets](pv::PacketRules* r) {
        EXPECT_FALSE(r->On());  // the dialog starts from the rules in force
        *r = packets;
        return true;
    };
    w->viewMenu->packets->trigger();
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(Stored().value("TextEncoding").toString(), "UTF-8");
    EXPECT_EQ(Stored().value("Timestamps").toString(), "Delta");
    EXPECT_EQ(Stored().value("CheckFrames"), QJsonValue(true));
    EXPECT_EQ(Stored().value("PacketGapMs"), QJsonValue(20));
    // The packet end is stored as hex text, so "\r\n" becomes "0D 0A"; the unused length is stored
    // as 0.
    EXPECT_EQ(Stored().value("PacketEnd"), QJsonValue("0D 0A"));
    EXPECT_EQ(Stored().value("PacketLength"), QJsonValue(0));
    EXPECT_EQ(w->Recv.Packets(), packets);
    Start();
    EXPECT_EQ(w->viewMenu->Options(),
              (pv::ViewOptions{TextEncoding::Utf8, Timestamps::Delta, true, packets, {}}));
    EXPECT_EQ(w->Recv.Packets(), packets);
    EXPECT_EQ(w->viewMenu->menu->title(), "&View");
}

// The check of received packets is stored apart from the frame switch and comes back; with it
// and packets on, the received lines get their marks.
TEST_F(SettingsWindow, PacketCheckIsStoredAndRestored) {
    WriteFile("{}");
    Start();
    EXPECT_EQ(w->viewMenu->Options().packetCheck.check, nullptr);
    // The block check found by the name crc16-modbus, with byte order BigFirst, which is stored as
    // "be".
    const pv::HexLineCheck chosen{pv::FindBlockCheck("crc16-modbus"), pv::ByteOrder::BigFirst};
    w->viewMenu->askPacketCheck = [&chosen](const pv::HexLineCheck& current) {
        EXPECT_EQ(current.check, nullptr);  // the dialog starts from the check in force
        return std::optional<pv::HexLineCheck>(chosen);
    };
    w->viewMenu->packetCheck->trigger();
    EXPECT_EQ(Stored().value("PacketCheck"),
              QJsonValue(QJsonObject{{"check", "crc16-modbus"}, {"order", "be"}}));
    EXPECT_FALSE(w->Recv.MarksLines());  // line mode: only the frame switch marks lines

    // A gap of 20 turns packets on, so with the restored check the received lines are marked
    // although the frame switch is off.
    WriteFile(R"({"PacketCheck": {"check": "crc16-modbus", "order": "be"}, "PacketGapMs": 20})");
    Start();
    EXPECT_EQ(w->viewMenu->Options().packetCheck, chosen);
    EXPECT_EQ(w->Recv.PacketCheck(), chosen);
    EXPECT_FALSE(w->viewMenu->Options().checkFrames);
    EXPECT_TRUE(w->Recv.MarksLines());

    // Cancelling keeps it.
    w->viewMenu->askPacketCheck = [](const pv::HexLineCheck&) { return std::nullopt; };
    w->viewMenu->packetCheck->trigger();
    EXPECT_EQ(w->viewMenu->Options().packetCheck, chosen);
    // The menu entry keeps its English text.
    EXPECT_EQ(w->viewMenu->packetCheck->text(), "&Block check for packets...");
}

// Packet rules out of their bounds, or of the wrong kind, read as off.
TEST_F(SettingsWindow, StoredPacketRulesOutOfBoundsReadAsOff) {
    // A gap of 1, an end with an odd count of digits and a length of 4097 each fall outside the
    // bounds.
    WriteFile(R"({"PacketGapMs": 1, "PacketEnd": "0D 0", "PacketLength": 4097})");
    Start();
    EXPECT_FALSE(w->viewMenu->Options().packets.On());
    // A gap as a string and an end as a number are the wrong JSON kinds, and a length of 10000 is
    // too large.
    WriteFile(R"({"PacketGapMs": "20", "PacketEnd": 13, "PacketLength": 10000})");
    Start();
    EXPECT_FALSE(w->viewMenu->Options().packets.On());
    // The upper ends are kept: a gap of 10000 ms and a length of 4096 are accepted, and "03"
    // becomes the single byte 0x03.
    WriteFile(R"({"PacketGapMs": 10000, "PacketEnd": "03", "PacketLength": 4096})");
    Start();
    EXPECT_EQ(w->viewMenu->Options().packets.gapMs, 10000);
    EXPECT_EQ(w->viewMenu->Options().packets.end, QByteArray("\x03"));
    EXPECT_EQ(w->viewMenu->Options().packets.length, 4096);
}

TEST_F(SettingsWindow, TextTypeReadsAsAllDefaults) {
    // TYPE as the string "1" instead of a number makes every value read as its default, not only
    // the type.
    WriteFile(R"({"TYPE": "1", "ComPortName": "ttyS9", "ComBaudRate": "9600,n,8,1",
                  "NetIP": "127.0.0.1", "NetPort": "9", "LanguageFlag": "ChineseBIG5"})");
    Start();
    ExpectDefaults();
}

TEST_F(SettingsWindow, CorruptFileIsKeptAsideAtTheNextSave) {
    // Ends inside a string, so the file cannot be parsed.
    const QByteArray damaged = "{\"TYPE\": 0, \"ComPortName\": \"COM";
    WriteFile(damaged);
    Start();
    ExpectDefaults();
    EXPECT_EQ(StoredBytes(), damaged);  // reading never repairs

    pvtest::PtyPair pty;
    w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 1);

    // The save after the open keeps the damaged bytes in a .bad file beside the settings file and
    // writes valid JSON in its place.
    QFile bad(SettingsPath() + QStringLiteral(".bad"));
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), damaged);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(StoredBytes(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(doc.object().value("ComPortName").toString(),
              QString::fromStdString(pty.SlavePath()));
    EXPECT_EQ(doc.object().value("TYPE"), QJsonValue(0));
}

TEST_F(SettingsWindow, PortListFromTheEnumerator) {
    struct Case {
        const char* what;
        QStringList names;
        QStringList items;
    } cases[] = {
        {"cleaned, kept in order",
         {QStringLiteral(" ttyUSB0 "), QStringLiteral("ttyS0\r\n"), QStringLiteral("\tttyACM1"),
          QStringLiteral("ttyS0"), QString(), QStringLiteral("  "), QStringLiteral("rfcomm 0")},
         {"ttyUSB0", "ttyS0", "ttyACM1", "ttyS0", "", "", "rfcomm 0"}},
        {"only an empty name", {QString()}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with an enumerator returning this case's names: names are trimmed of spaces, tabs
        // and line ends, duplicates stay in order, blank names become empty items, and inner
        // spaces are kept.
        Start([names = c.names] { return names; });
        EXPECT_EQ(Items(w->cmbPort), c.items);
        EXPECT_EQ(w->cmbPort->currentIndex(), 0);
        EXPECT_EQ(w->cmbPort->currentText(), "COM1");  // the stored name, not an item
    }
}

}  // namespace
