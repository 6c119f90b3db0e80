#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "open_window.h"
#include "shell/commands_window.h"
#include "shell/recv_view.h"
#include "shell/send_tools.h"
#include "shell/tfrmmodule.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::CommandsWindow;
using pv::SendCommand;

class CommandsWindowTest : public pvtest::OpenWindow {
  protected:
    CommandsWindow& Commands() { return *w->sendTools->commands; }
    void AddCommand(const QString& name, const QString& text, int key) {
        Commands().askCommand = [&](SendCommand& c) {
            c.name = name;
            c.text = text;
            c.key = key;
            return true;
        };
        QTest::mouseClick(Commands().btnAdd, Qt::LeftButton);
    }
};

// Commands are added, kept across starts, and sent by a double click or their key.
TEST_F(CommandsWindowTest, AddSendByClickOrKeyAndKeep) {
    w->sendTools->mnuCommands->trigger();
    ASSERT_TRUE(Commands().isVisible());
    EXPECT_GE(Commands().x(), w->frameGeometry().right());  // beside the main window

    AddCommand("one", "1", 2);
    AddCommand("two", "2", 2);  // takes F2 from "one"
    ASSERT_EQ(Commands().list->count(), 2);
    EXPECT_EQ(Commands().Commands()[0].key, 0);
    EXPECT_EQ(Stored().value("Commands").toArray().size(), 2);

    QListWidgetItem* first = Commands().list->item(0);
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
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    Commands().askFile = [&](bool) { return path; };
    QTest::mouseClick(Commands().btnExport, Qt::LeftButton);
    const pv::CommandList exported = Commands().Commands();
    QTest::mouseClick(Commands().btnRemove, Qt::LeftButton);
    Commands().list->setCurrentRow(0);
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
    EXPECT_TRUE(box->text().contains("Line 3")) << box->text().toStdString();
    box->close();
    EXPECT_EQ(Commands().Commands(), exported);  // a bad file changes nothing
}

}  // namespace
