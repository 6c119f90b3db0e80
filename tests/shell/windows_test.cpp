#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "lang/captions.h"
#include "shell/commands_window.h"
#include "shell/recv_view.h"
#include "shell/send_tools.h"
#include "shell/tfrmmodule.h"
#include "shell/view_menu.h"
#include "shell/window_set.h"
#include "support/modal_box.h"
#include "support/pty_pair.h"
#include "support/wait.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::TfrmModule;

class Windows : public pvtest::WindowTest {
  protected:
    // The window numbered `n`, or null.
    TfrmModule* Window(int n) {
        for (TfrmModule* x : w->Windows().Windows()) {
            if (x->Number() == n) {
                return x;
            }
        }
        return nullptr;
    }
    TfrmModule* NewWindow(TfrmModule* from) {
        const QList<TfrmModule*> before = w->Windows().Windows();
        from->mnuNewWindow->trigger();
        EXPECT_EQ(w->Windows().Windows().size(), before.size() + 1);
        for (TfrmModule* x : w->Windows().Windows()) {
            if (!before.contains(x)) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(x));
                return x;
            }
        }
        return nullptr;
    }
    static void OpenOn(TfrmModule* x, const pvtest::PtyPair& pty) {
        x->pcPort->setCurrentWidget(x->tsCom);
        x->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
        QTest::mouseClick(x->btnOpen, Qt::LeftButton);
    }
    // Ends the program as closing the first window does, and starts it again.
    void Restart() {
        w->close();
        Start();
        w->Windows().Restore();
    }
};

// A new window is another of the same kind: numbered in its title, its fields starting from
// the opener's as they stand, nothing open; closing it closes only it and its link.
TEST_F(Windows, ANewWindowStartsFromTheOpenersFieldsAndClosesAlone) {
    Start();
    pvtest::PtyPair pty;
    w->pcPort->setCurrentWidget(w->tsCom);
    w->cmbPort->setEditText(QStringLiteral("ttyUSB7"));
    w->cmbBaudrate->setEditText(QStringLiteral("9600,e,8,1"));
    w->edSend->setText(QStringLiteral("AT"));
    w->chkSOH->setChecked(true);
    w->edIP->setText(QStringLiteral("127.0.0.1"));

    TfrmModule* second = NewWindow(w.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Number(), 2);
    EXPECT_EQ(second->windowTitle(), "Portvane 0150 [2]");
    EXPECT_EQ(w->windowTitle(), "Portvane 0150");
    EXPECT_EQ(second->pcPort->currentWidget(), second->tsCom);
    EXPECT_EQ(second->cmbPort->currentText(), "ttyUSB7");
    EXPECT_EQ(second->cmbBaudrate->currentText(), "9600,e,8,1");
    EXPECT_EQ(second->edSend->text(), "AT");
    EXPECT_TRUE(second->chkSOH->isChecked());
    EXPECT_EQ(second->edIP->text(), "127.0.0.1");
    EXPECT_FALSE(second->Session.IsOpen());
    EXPECT_EQ(NewWindow(second)->windowTitle(), "Portvane 0150 [3]");

    OpenOn(second, pty);
    ASSERT_TRUE(second->Session.IsOpen());
    QPointer<TfrmModule> gone = second;
    second->close();
    PV_TRY_VERIFY(gone.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Windows().Windows().size(), 2);
    // Its link went with it: the port opens again in another window.
    OpenOn(w.get(), pty);
    EXPECT_TRUE(w->Session.IsOpen());
    // The lowest free number is taken again.
    EXPECT_EQ(NewWindow(w.get())->Number(), 2);
}

// The first window keeps today's keys; a further one stores the same keys in its own object
// of the "Windows" list. Every window open when the program ends comes back at the next
// start with its settings and nothing open; one closed before does not.
TEST_F(Windows, FurtherWindowsKeepTheirSettingsAndComeBack) {
    pvtest::PtyPair pty;
    Start();
    TfrmModule* second = NewWindow(w.get());
    TfrmModule* third = NewWindow(w.get());
    OpenOn(third, pty);
    ASSERT_TRUE(third->Session.IsOpen());
    third->viewMenu->checkFrames->trigger();
    EXPECT_FALSE(Stored().contains("ComPortName"));  // the first window opened nothing
    EXPECT_FALSE(Stored().contains("CheckFrames"));
    const QJsonArray list = Stored().value("Windows").toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(1).toObject().value("ComPortName").toString(),
              QString::fromStdString(pty.SlavePath()));
    EXPECT_EQ(list.at(1).toObject().value("CheckFrames"), QJsonValue(true));
    second->close();

    Restart();
    ASSERT_EQ(w->Windows().Windows().size(), 2);
    TfrmModule* back = Window(2);
    ASSERT_NE(back, nullptr);
    PV_TRY_VERIFY(back->isVisible());
    EXPECT_EQ(back->windowTitle(), "Portvane 0150 [2]");
    EXPECT_EQ(back->cmbPort->currentText(), QString::fromStdString(pty.SlavePath()));
    EXPECT_TRUE(back->viewMenu->checkFrames->isChecked());
    EXPECT_FALSE(back->Session.IsOpen());
    EXPECT_FALSE(w->viewMenu->checkFrames->isChecked());

    // File > Exit in a further window ends the program: every window closes.
    QPointer<TfrmModule> further = back;
    back->mnuExit->trigger();
    EXPECT_FALSE(w->isVisible());
    PV_TRY_VERIFY(further.isNull());
    EXPECT_EQ(Stored().value("Windows").toArray().size(), 1);

    // Closed alone, then the program ends: nothing comes back.
    Start();
    w->Windows().Restore();
    Window(2)->close();
    Restart();
    EXPECT_EQ(w->Windows().Windows().size(), 1);
    EXPECT_FALSE(Stored().contains("Windows"));
}

// Two programs on one settings file: each writes its windows' keys as they change, whole;
// the one that ends last decides which windows come back.
TEST_F(Windows, TheProgramThatEndsLastWritesTheList) {
    Start();
    auto other = std::make_unique<TfrmModule>([] { return QStringList{}; }, SettingsPath());
    other->show();
    NewWindow(w.get());
    other->mnuNewWindow->trigger();
    other->Windows().Windows().back()->mnuNewWindow->trigger();
    ASSERT_EQ(other->Windows().Windows().size(), 3);

    other->close();
    EXPECT_EQ(Stored().value("Windows").toArray().size(), 2);
    w->close();
    EXPECT_EQ(Stored().value("Windows").toArray().size(), 1);
    other.reset();
    Start();
    w->Windows().Restore();
    EXPECT_EQ(w->Windows().Windows().size(), 2);
}

// The language is the program's: chosen in any window, every window speaks it.
TEST_F(Windows, ALanguageChosenInOneWindowAppliesToAll) {
    Start();
    TfrmModule* second = NewWindow(w.get());
    second->mnuTraditional->trigger();
    for (TfrmModule* x : {w.get(), second}) {
        EXPECT_EQ(x->LanguageIndex, pv::kTraditionalChinese);
        EXPECT_TRUE(x->mnuTraditional->isChecked());
        EXPECT_EQ(x->btnOpen->text(), pv::LanguageTexts().strOpenPort[pv::kTraditionalChinese]);
    }
    EXPECT_EQ(second->mnuNewWindow->text(), QString::fromUtf16(u"開新視窗(&N)"));
    EXPECT_EQ(Stored().value("LanguageFlag").toString(), "ChineseBIG5");
    EXPECT_FALSE(Stored().value("Windows").toArray().at(0).toObject().contains("LanguageFlag"));
}

// A serial port open in one window is refused in another, which says which window holds it.
TEST_F(Windows, APortOpenInOneWindowIsRefusedInAnother) {
    pvtest::PtyPair pty;
    Start();
    TfrmModule* second = NewWindow(w.get());
    OpenOn(second, pty);
    ASSERT_TRUE(second->Session.IsOpen());
    w->pcPort->setCurrentWidget(w->tsCom);
    w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
    const pvtest::BoxSeen box = pvtest::CloseNextBox([&] { w->btnOpen->click(); });
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, "Open communication port error!");
    EXPECT_EQ(box.detail.toStdString(),
              pty.SlavePath() +
                  " is open in window [2] of this program.\n"
                  "Close it in that window first, or choose another port.");
    EXPECT_FALSE(w->Session.IsOpen());
    EXPECT_EQ(w->btnOpen->text(), "Open Communication Port");
    EXPECT_TRUE(second->Session.IsOpen());
}

// One command list for the program; each window has its own command window, and a command's
// key sends on the link of the window that has the focus.
TEST_F(Windows, OneCommandListAndTheKeysSendInTheFocusedWindow) {
    pvtest::PtyPair ptys[2];
    Start();
    TfrmModule* second = NewWindow(w.get());
    OpenOn(w.get(), ptys[0]);
    OpenOn(second, ptys[1]);
    ASSERT_TRUE(w->Session.IsOpen() && second->Session.IsOpen());
    pv::CommandsWindow* commands = w->sendTools->commands;
    commands->askCommand = [](pv::SendCommand& c) {
        c.name = QStringLiteral("ping");
        c.text = QStringLiteral("P");
        c.key = 3;
        return true;
    };
    QTest::mouseClick(commands->btnAdd, Qt::LeftButton);
    EXPECT_NE(second->sendTools->commands, commands);
    ASSERT_EQ(second->sendTools->commands->list->topLevelItemCount(), 1);
    EXPECT_EQ(second->sendTools->commands->Commands()[0].name, "ping");

    for (int i : {1, 0}) {
        TfrmModule* x = i == 0 ? w.get() : second;
        x->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(x));
        x->moRecv->setFocus();
        QTest::keyClick(x->moRecv, Qt::Key_F3);
        EXPECT_EQ(ptys[i].ReadExactly(2), (Bytes{'P', 0x0D}));
        EXPECT_TRUE(ptys[1 - i].ReadAvailable(50ms).empty());
    }
}

// Ctrl+Shift+N opens a window from anywhere but the text view, which sends it to the device.
TEST_F(Windows, CtrlShiftNOpensAWindowExceptInTheTextView) {
    pvtest::PtyPair pty;
    Start();
    OpenOn(w.get(), pty);
    ASSERT_TRUE(w->Session.IsOpen());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->moRecv->setFocus();
    QTest::keyClick(w->moRecv, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pty.ReadExactly(1).size(), 1u);  // its character, whichever the platform gives
    EXPECT_EQ(w->Windows().Windows().size(), 1);

    w->edSend->setFocus();
    QTest::keyClick(w->edSend, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->Windows().Windows().size(), 2);
}

}  // namespace
