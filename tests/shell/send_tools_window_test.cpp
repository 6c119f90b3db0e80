#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "open_window.h"
#include "shell/recv_view.h"
#include "shell/send_tools.h"
#include "shell/tfrmmodule.h"
#include "support/modal_box.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::SendTools;

class SendToolsWindow : public pvtest::OpenWindow {
  protected:
    SendTools& Tools() { return *w->sendTools; }
    void SendText(const QString& text) {
        w->edSend->setText(text);
        QTest::mouseClick(w->btnSend, Qt::LeftButton);
    }
};

TEST_F(SendToolsWindow, MenuSitsBeforeLanguageAndFollowsTheLanguage) {
    QStringList titles;
    for (QAction* a : w->mnuMain->actions()) {
        titles << a->text();
    }
    const int send = titles.indexOf(Tools().mnuSend->title());
    ASSERT_GE(send, 0);
    EXPECT_EQ(titles.at(send + 1), w->mnuLanguage->title());
    EXPECT_EQ(Tools().mnuSend->title(), "&Send");
    w->mnuSimplified->trigger();
    EXPECT_EQ(Tools().mnuSend->title(), QString::fromUtf8("发送(&S)"));
    EXPECT_EQ(Tools().mnuRepeat->text(), QString::fromUtf8("重复发送(&R)..."));
}

// Up and Down bring back what was sent from that field, the newest first; the list is stored
// when it changes and read again at the next start.
TEST_F(SendToolsWindow, HistoryInBothFieldsIsKeptAcrossStarts) {
    SendText("one");
    SendText("two");
    SendText("one");
    pty.ReadExactly(12);
    w->edSendHex->setText("41 42");
    QTest::mouseClick(w->btnSendHex, Qt::LeftButton);
    pty.ReadExactly(2);
    EXPECT_EQ(Stored().value("SendHistory").toArray(), (QJsonArray{"two", "one"}));
    EXPECT_EQ(Stored().value("HexHistory").toArray(), (QJsonArray{"41 42"}));

    w->edSend->setText("draft");
    w->edSend->setFocus();
    QTest::keyClick(w->edSend, Qt::Key_Up);
    EXPECT_EQ(w->edSend->text(), "one");
    QTest::keyClick(w->edSend, Qt::Key_Up);
    EXPECT_EQ(w->edSend->text(), "two");
    QTest::keyClick(w->edSend, Qt::Key_Down);
    QTest::keyClick(w->edSend, Qt::Key_Down);
    EXPECT_EQ(w->edSend->text(), "draft");

    Start();
    w->edSendHex->setText("");
    QTest::keyClick(w->edSendHex, Qt::Key_Up);
    EXPECT_EQ(w->edSendHex->text(), "41 42");
    QTest::keyClick(w->edSend, Qt::Key_Up);
    EXPECT_EQ(w->edSend->text(), "one");
}

TEST_F(SendToolsWindow, EnterInTheTextViewSendsTheChosenBytes) {
    const struct {
        QAction* SendTools::*item;
        Bytes expected;
        const char* stored;
    } cases[] = {
        {&SendTools::mnuEnterLf, {0x0A}, "LF"},
        {&SendTools::mnuEnterCrLf, {0x0D, 0x0A}, "CRLF"},
        {&SendTools::mnuEnterCr, {0x0D}, "CR"},
    };
    w->moRecv->setFocus();
    QTest::keyClick(w->moRecv, Qt::Key_Return);
    EXPECT_EQ(pty.ReadExactly(1), Bytes{0x0D});  // today's byte until chosen otherwise
    for (const auto& c : cases) {
        (Tools().*c.item)->trigger();
        QTest::keyClick(w->moRecv, Qt::Key_Return);
        EXPECT_EQ(pty.ReadExactly(c.expected.size()), c.expected) << c.stored;
        EXPECT_EQ(Stored().value("EnterSends").toString(), c.stored);
    }
    Tools().mnuEnterLf->trigger();
    Start();
    EXPECT_TRUE(Tools().mnuEnterLf->isChecked());
}

// Enter in the send fields presses Open/Close as always, unless the user chose otherwise.
TEST_F(SendToolsWindow, EnterInTheSendFieldsSendsOnlyWhenChosen) {
    EXPECT_FALSE(Tools().mnuSendOnEnter->isChecked());
    Tools().mnuSendOnEnter->trigger();
    EXPECT_EQ(Stored().value("SendOnEnter"), QJsonValue(true));
    w->edSend->setText("hi");
    QTest::keyClick(w->edSend, Qt::Key_Return);
    EXPECT_EQ(pty.ReadExactly(3), (Bytes{'h', 'i', 0x0D}));
    w->edSendHex->setText("30 31");
    QTest::keyClick(w->edSendHex, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(pty.ReadExactly(2), (Bytes{'0', '1'}));
    EXPECT_EQ(w->OpenTag(), 1);

    Tools().mnuSendOnEnter->trigger();
    QTest::keyClick(w->edSend, Qt::Key_Return);
    EXPECT_EQ(w->OpenTag(), 0);  // the old way: Enter closed the link
}

// A repeat sends the frame as it stood at its start, is checked while it runs, is not
// history, and stops when chosen again or when the link closes.
TEST_F(SendToolsWindow, RepeatRunsUntilChosenAgainOrClosed) {
    SendTools::RepeatChoice asked;
    Tools().askRepeat = [&](const SendTools::RepeatChoice& last) {
        asked = last;
        SendTools::RepeatChoice c;
        c.accepted = true;
        c.intervalMs = 10;
        return c;
    };
    w->edSend->setText("R");
    Tools().mnuRepeat->trigger();
    EXPECT_TRUE(Tools().mnuRepeat->isChecked());
    w->edSend->setText("changed");
    EXPECT_EQ(pty.ReadExactly(4), (Bytes{'R', 0x0D, 'R', 0x0D}));
    Tools().mnuRepeat->trigger();
    EXPECT_FALSE(Tools().mnuRepeat->isChecked());
    EXPECT_FALSE(w->Session.Repeat().Running());
    EXPECT_FALSE(Stored().contains("SendHistory"));

    // The hex line, a count of three: it ends on its own.
    Tools().askRepeat = [](const SendTools::RepeatChoice&) {
        SendTools::RepeatChoice c;
        c.accepted = true;
        c.hexLine = true;
        c.intervalMs = 10;
        c.count = 3;
        return c;
    };
    pty.ReadAvailable(50ms);
    w->edSendHex->setText("58");
    Tools().mnuRepeat->trigger();
    EXPECT_EQ(pty.ReadExactly(3), (Bytes{'X', 'X', 'X'}));
    PV_TRY_VERIFY(!Tools().mnuRepeat->isChecked());
    EXPECT_TRUE(pty.ReadAvailable(50ms).empty());

    Tools().askRepeat = [](const SendTools::RepeatChoice&) {
        SendTools::RepeatChoice c;
        c.accepted = true;
        c.intervalMs = 1000;
        return c;
    };
    Tools().mnuRepeat->trigger();
    EXPECT_TRUE(Tools().mnuRepeat->isChecked());
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_EQ(w->OpenTag(), 0);
    EXPECT_FALSE(w->Session.Repeat().Running());
    EXPECT_FALSE(Tools().mnuRepeat->isChecked());
}

// A hex line that breaks the rule starts no repeat: the box Send(HEX) shows says why, and the
// offending character is selected.
TEST_F(SendToolsWindow, RepeatOfABadHexLineSaysWhyAndSendsNothing) {
    Tools().askRepeat = [](const SendTools::RepeatChoice&) {
        SendTools::RepeatChoice c;
        c.accepted = true;
        c.hexLine = true;
        c.intervalMs = 10;
        return c;
    };
    w->edSendHex->setText("41 zz");
    const pvtest::BoxSeen box = pvtest::CloseNextBox([&] { Tools().mnuRepeat->trigger(); });
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.text, "Nothing was sent: the hex line cannot be read.");
    EXPECT_TRUE(box.detail.startsWith("The character \"z\" at position 4 is not a hex digit."))
        << box.detail.toStdString();
    EXPECT_FALSE(Tools().mnuRepeat->isChecked());
    EXPECT_FALSE(w->Session.Repeat().Running());
    EXPECT_EQ(w->edSendHex->selectionStart(), 3);
    EXPECT_TRUE(pty.ReadAvailable(50ms).empty());
}

TEST_F(SendToolsWindow, FileGoesOutWithAProgressDialogThatCloses) {
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.bin");
    QByteArray data(200 * 1024, 'z');
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    Tools().askFile = [&](const pv::FilePacing&) {
        SendTools::FileChoice c;
        c.path = path;
        c.pacing.mode = pv::FilePacing::EveryLine;  // the file has no line end: no pause
        c.pacing.pauseMs = 25;
        c.pacing.everyBytes = 7;
        return c;
    };
    Tools().mnuSendFile->trigger();
    ASSERT_NE(Tools().fileProgress, nullptr);
    const QLabel* progress = Tools().fileProgress->findChild<QLabel*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->text().contains(" of 204,800 bytes")) << progress->text().toStdString();
    EXPECT_EQ(pty.ReadExactly(data.size(), 30s).size(), size_t(data.size()));
    PV_TRY_VERIFY(Tools().fileProgress == nullptr);

    // A file that is not there: a box says so and nothing is sent. The dialog starts from the
    // pacing chosen last.
    pv::FilePacing offered;
    Tools().askFile = [&](const pv::FilePacing& last) {
        offered = last;
        SendTools::FileChoice c;
        c.path = dir.filePath("missing.bin");
        return c;
    };
    Tools().mnuSendFile->trigger();
    QMessageBox* box = nullptr;
    PV_TRY_VERIFY((box = w->findChild<QMessageBox*>()) != nullptr && box->isVisible());
    EXPECT_TRUE(box->text().contains("missing.bin"));
    EXPECT_TRUE(box->text().contains("does not exist"));
    box->close();
    EXPECT_EQ(offered.mode, pv::FilePacing::EveryLine);
    EXPECT_EQ(offered.pauseMs, 25);
    EXPECT_EQ(offered.everyBytes, 7);
    EXPECT_EQ(Tools().fileProgress, nullptr);
}

// Nobody reads the far end: when the line takes no more, a box says how much of the file went.
TEST_F(SendToolsWindow, AStuckLineEndsTheFileWithABoxSayingHowMuchWent) {
    QTemporaryDir dir;
    const QString path = dir.filePath("stuck%2.bin");  // a name that looks like a placeholder
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1 << 20, 'q'));
    }
    Tools().askFile = [&](const pv::FilePacing&) {
        SendTools::FileChoice c;
        c.path = path;
        return c;
    };
    Tools().mnuSendFile->trigger();
    QMessageBox* box = nullptr;
    PV_TRY_VERIFY_T((box = w->findChild<QMessageBox*>()) != nullptr && box->isVisible(), 30000);
    EXPECT_EQ(Tools().fileProgress, nullptr);
    // The counts' digits are grouped, as English writes them.
    const QString went = QLocale(QLocale::English).toString(w->Session.FileSend().Done());
    EXPECT_EQ(box->text(),
              QStringLiteral("Sending %1 stopped after %2 of 1,048,576 bytes: the line "
                             "took no more.")
                  .arg(path, went));
    EXPECT_EQ(w->Session.BytesSent(), w->Session.FileSend().Done());
    box->close();
}

}  // namespace
