#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "open_window.h"
#include "shell/commands_window.h"
#include "shell/recv_view.h"
#include "shell/send_tools.h"
#include "shell/tfrmmodule.h"
#include "support/modal_box.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::CommandsWindow;
using pv::SendCommand;

class CommandsWindowTest : public pvtest::OpenWindow {
  protected:
    CommandsWindow& Commands() { return *w->sendTools->commands; }
    void AddCommand(const QString& name, const QString& text, int key,
                    SendCommand::Kind kind = SendCommand::Text) {
        Commands().askCommand = [&](SendCommand& c) {
            c.name = name;
            c.text = text;
            c.key = key;
            c.kind = kind;
            return true;
        };
        QTest::mouseClick(Commands().btnAdd, Qt::LeftButton);
    }
    QStringList Row(int row) {
        QStringList cells;
        const QTreeWidgetItem* item = Commands().list->topLevelItem(row);
        for (int column = 0; item && column < item->columnCount(); ++column) {
            cells << item->text(column);
        }
        return cells;
    }
    QString WriteList(const QByteArray& bytes) {
        const QString path = dir.filePath("list.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

// Commands are added, kept across starts, and sent by a double click or their key.
TEST_F(CommandsWindowTest, AddSendByClickOrKeyAndKeep) {
    w->sendTools->mnuCommands->trigger();
    ASSERT_TRUE(Commands().isVisible());
    // Inside the screen, whatever room the main window leaves it.
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_GE(Commands().frameGeometry().left(), screen.left());
    EXPECT_LE(Commands().frameGeometry().right(), screen.right());

    AddCommand("one", "1", 2);
    AddCommand("two", "2", 2);  // takes F2 from "one"
    ASSERT_EQ(Commands().list->topLevelItemCount(), 2);
    EXPECT_EQ(Commands().Commands()[0].key, 0);
    EXPECT_EQ(Stored().value("Commands").toArray().size(), 2);

    QTreeWidgetItem* first = Commands().list->topLevelItem(0);
    const QRect r = Commands().list->visualItemRect(first);
    // A double click is a press the view has seen, then the second one.
    QTest::mouseClick(Commands().list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(Commands().list->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(pty.ReadExactly(2), (Bytes{'1', 0x0D}));

    w->activateWindow();
    w->moRecv->setFocus();
    QTest::keyClick(w->moRecv, Qt::Key_F2);
    EXPECT_EQ(pty.ReadExactly(2), (Bytes{'2', 0x0D}));
    EXPECT_TRUE(pty.ReadAvailable(50ms).empty());  // the view typed nothing for it

    Start();
    ASSERT_EQ(Commands().Commands().size(), 2);
    EXPECT_EQ(Commands().Commands()[1].name, "two");
    EXPECT_EQ(Commands().Commands()[1].key, 2);
}

TEST_F(CommandsWindowTest, ExportImportAndABadFileSaysWhichLine) {
    AddCommand("one", "1", 1);
    const QString path = dir.filePath("list.txt");
    Commands().askFile = [&](bool) { return path; };
    QTest::mouseClick(Commands().btnExport, Qt::LeftButton);
    const pv::CommandList exported = Commands().Commands();
    QTest::mouseClick(Commands().btnRemove, Qt::LeftButton);
    Commands().list->setCurrentItem(Commands().list->topLevelItem(0));
    QTest::mouseClick(Commands().btnRemove, Qt::LeftButton);
    ASSERT_TRUE(Commands().Commands().isEmpty());
    QTest::mouseClick(Commands().btnImport, Qt::LeftButton);
    EXPECT_EQ(Commands().Commands(), exported);

    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("# list\nF1\ttext\tcr\ta\tb\nF1\tbinary\t-\ta\tb\n");
    }
    QTest::mouseClick(Commands().btnImport, Qt::LeftButton);
    QMessageBox* box = nullptr;
    PV_TRY_VERIFY((box = Commands().findChild<QMessageBox*>()) != nullptr && box->isVisible());
    EXPECT_TRUE(box->text().contains("list.txt"));
    EXPECT_TRUE(box->text().contains("Line 3: The kind \"binary\" is neither text nor hex."))
        << box->text().toStdString();
    box->close();
    EXPECT_EQ(Commands().Commands(), exported);  // a bad file changes nothing
}

// Where the main window leaves too little room on either side, the list still opens whole on
// the screen; with room, it stands beside the window without covering it.
TEST(PlaceBeside, InsideTheScreenAndBesideWhenThereIsRoom) {
    const QSize size(616, 400);
    const struct {
        QRect screen;
        QRect main;
        QPoint expected;
    } cases[] = {
        {{0, 0, 1280, 1024}, {254, 166, 772, 690}, {664, 166}},       // centred: the right edge
        {{0, 0, 1920, 1080}, {400, 195, 772, 690}, {1180, 195}},      // room on the right
        {{0, 0, 1920, 1080}, {1100, 195, 772, 690}, {476, 195}},      // room on the left only
        {{0, 0, 1280, 1024}, {20, 166, 772, 690}, {664, 166}},        // more room on the right
        {{0, 0, 1280, 1024}, {480, 166, 772, 690}, {0, 166}},         // more room on the left
        {{0, 0, 1280, 720}, {254, 500, 772, 690}, {664, 320}},        // lifted to fit its height
        {{1280, 0, 1280, 1024}, {1534, 166, 772, 690}, {1944, 166}},  // a second screen
    };
    for (const auto& c : cases) {
        const QPoint at = pv::PlaceBeside(c.main, size, c.screen);
        EXPECT_EQ(at, c.expected) << c.main.x() << "," << c.main.y();
        EXPECT_TRUE(c.screen.contains(QRect(at, size))) << c.main.x();
    }
}

// Headers name the columns in the window's language; a text frame's framing shows as the main
// window's boxes name it.
TEST_F(CommandsWindowTest, ColumnsHaveHeadersInTheWindowsLanguage) {
    AddCommand("status", "RS?", 3);
    AddCommand("reset", "01 52", 0, SendCommand::Hex);
    QTreeWidget* list = Commands().list;
    ASSERT_FALSE(list->isHeaderHidden());
    QStringList headers;
    for (int i = 0; i < list->columnCount(); ++i) {
        headers << list->headerItem()->text(i);
    }
    EXPECT_EQ(headers, (QStringList{"Key", "Name", "Kind", "Framing", "Text"}));
    EXPECT_EQ(Row(0), (QStringList{"F3", "status", "Text frame", "EOF", "RS?"}));
    EXPECT_EQ(Row(1), (QStringList{"", "reset", "Hex line", "", "01 52"}));
    w->mnuTraditional->trigger();
    EXPECT_EQ(list->headerItem()->text(2), QString::fromUtf8("類型"));
    EXPECT_EQ(Row(1).at(2), QString::fromUtf8("十六進位行"));
}

// A hex line is read by Send(HEX)'s rule when it is added, edited or imported; one kept from
// before is loaded as it is, and sending it shows Send(HEX)'s box and sends nothing.
TEST_F(CommandsWindowTest, ABadHexLineIsRefusedWhereverItComesFrom) {
    int asked = 0;
    Commands().askCommand = [&](SendCommand& c) {
        ++asked;
        if (asked == 1) {
            c.name = "bad";
            c.kind = SendCommand::Hex;
            c.text = "01 03 zz";
            return true;
        }
        EXPECT_EQ(c.text, "01 03 zz");  // asked again with what was typed
        return false;
    };
    pvtest::BoxSeen box =
        pvtest::CloseNextBox([&] { QTest::mouseClick(Commands().btnAdd, Qt::LeftButton); });
    EXPECT_EQ(box.text, "The command cannot be kept: its hex line cannot be read.");
    EXPECT_TRUE(box.detail.startsWith("The character \"z\" at position 7 is not a hex digit."))
        << box.detail.toStdString();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(Commands().Commands().isEmpty());

    Commands().askFile = [&](bool) { return WriteList("-\thex\t-\tok\t41\nF4\thex\t-\tx\t4\n"); };
    QTest::mouseClick(Commands().btnImport, Qt::LeftButton);
    QMessageBox* shown = nullptr;
    PV_TRY_VERIFY((shown = Commands().findChild<QMessageBox*>()) != nullptr && shown->isVisible());
    EXPECT_TRUE(shown->text().contains(
        "Line 2: The digit \"4\" at position 1 stands alone: a byte takes two digits."))
        << shown->text().toStdString();
    shown->close();
    EXPECT_TRUE(Commands().Commands().isEmpty());

    // Kept from an older build: loaded, and refused when sent.
    QJsonObject stored = Stored();
    stored.insert("Commands", QJsonArray{QJsonObject{{"name", "old"},
                                                     {"kind", "hex"},
                                                     {"text", "01 03 zz"},
                                                     {"framing", QJsonObject{}},
                                                     {"key", "F5"}}});
    WriteJson(stored);
    Start();
    w->pcPort->setCurrentWidget(w->tsCom);
    w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 1);
    ASSERT_EQ(Commands().Commands().size(), 1);
    box = pvtest::CloseNextBox([&] { Commands().SendKey(5); });
    EXPECT_EQ(box.text, "Nothing was sent: the hex line cannot be read.");
    EXPECT_TRUE(box.detail.contains("position 7")) << box.detail.toStdString();
    EXPECT_TRUE(pty.ReadAvailable(50ms).empty());
}

// Importing into a list that holds commands asks first: replace it, add after it, or leave it.
// The runner's framing words are read too.
TEST_F(CommandsWindowTest, ImportAsksBeforeReplacingAndReadsTheRunnersWords) {
    AddCommand("kept", "K", 1);
    Commands().askFile = [&](bool) {
        return WriteList("F1\ttext\tsoh bcc cr\tnew\tN\n-\ttext\tsoh=2\tbare\tB\n");
    };
    QString askedAbout;
    pv::CommandsWindow::ImportMode answer = pv::CommandsWindow::ImportMode::Cancel;
    Commands().askImport = [&](const QString& path) {
        askedAbout = path;
        return answer;
    };
    QTest::mouseClick(Commands().btnImport, Qt::LeftButton);
    EXPECT_TRUE(askedAbout.endsWith("list.txt"));
    ASSERT_EQ(Commands().Commands().size(), 1);  // cancelled: nothing changed

    answer = pv::CommandsWindow::ImportMode::Append;
    QTest::mouseClick(Commands().btnImport, Qt::LeftButton);
    ASSERT_EQ(Commands().Commands().size(), 3);
    EXPECT_EQ(Commands().Commands()[0].key, 1);  // the list keeps its own key
    EXPECT_EQ(Commands().Commands()[1].key, 0);
    EXPECT_EQ(Row(1), (QStringList{"", "new", "Text frame", "SOH 01, BCC, EOF", "N"}));
    EXPECT_EQ(Row(2).at(3), "SOH 02");
    EXPECT_EQ(Stored().value("Commands").toArray().size(), 3);

    answer = pv::CommandsWindow::ImportMode::Replace;
    QTest::mouseClick(Commands().btnImport, Qt::LeftButton);
    ASSERT_EQ(Commands().Commands().size(), 2);
    EXPECT_EQ(Commands().Commands()[0].name, "new");
    EXPECT_EQ(Commands().Commands()[0].key, 1);

    // The box itself, in a new start: three choices, adding after the list the default.
    Start();
    ASSERT_EQ(Commands().Commands().size(), 2);
    Commands().askFile = [&](bool) { return dir.filePath("list.txt"); };
    QString title;
    int buttons = 0;
    QTimer::singleShot(0, [&] {
        auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(ask, nullptr);
        title = ask->windowTitle();
        buttons = static_cast<int>(ask->buttons().size());
        ask->defaultButton()->click();
    });
    QTest::mouseClick(Commands().btnImport, Qt::LeftButton);
    EXPECT_EQ(title, "Import");
    EXPECT_EQ(buttons, 3);
    EXPECT_EQ(Commands().Commands().size(), 4);
}

// The command dialog names the carriage return box as the main window does.
TEST_F(CommandsWindowTest, TheCommandDialogSaysEof) {
    QStringList boxes;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const QCheckBox* b : dialog->findChildren<QCheckBox*>()) {
            boxes << b->text();
        }
        dialog->reject();
    });
    QTest::mouseClick(Commands().btnAdd, Qt::LeftButton);
    boxes.sort();
    EXPECT_EQ(boxes, (QStringList{"BCC", "EOF", "SOH"}));
}

}  // namespace
