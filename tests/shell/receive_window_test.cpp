#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <QLabel>
#include "open_window.h"

#include "shell/line_panel.h"
#include "shell/recv_view.h"
#include "shell/tfrmmodule.h"
#include "shell/view_menu.h"
#include "shown.h"
#include "support/pty_pair.h"
#include "support/wait.h"

namespace {

QStringList Lines(pv::RecvView* v) {
    QStringList lines = pvtest::Shown(v).split(QChar('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

using ReceiveWindow = pvtest::OpenWindow;

TEST_F(ReceiveWindow, BytesAppearInBothViewsByTheRules) {
    pty.Write("AB\r");
    PV_TRY_COMPARE(Lines(w->moRecvHex), QStringList{"41 42 "});
    EXPECT_EQ(Lines(w->moRecv), QStringList{"AB"});
    EXPECT_EQ(w->Recv.Lines(pv::ReceiveModel::Text).LineCount(), 1);

    pty.Write(std::string(81, 'A'));
    PV_TRY_COMPARE(w->Recv.RecvHexCharCount, 27 * 3);
    EXPECT_EQ(Lines(w->moRecv), (QStringList{"AB", QString(81, 'A')}));
    EXPECT_EQ(Lines(w->moRecvHex),
              (QStringList{"41 42 ", QString("41 ").repeated(54), QString("41 ").repeated(27)}));

    // CR LF: the LF stand-in opens the next text line, "0A " the next hex line.
    pty.Write("\r\nxy");
    PV_TRY_COMPARE(w->Recv.RecvCharCount, 3);
    EXPECT_EQ(Lines(w->moRecv).last(), QString(QChar(0x240A)) + "xy");
    EXPECT_EQ(Lines(w->moRecvHex).last(), "0A 78 79 ");
}

TEST_F(ReceiveWindow, PollsThatFindNothingChangeNothing) {
    pty.Write("abc");
    PV_TRY_COMPARE(pvtest::Shown(w->moRecv), "abc");
    // A quiet line: polling waits on the device instead of the 1 ms clock.
    PV_TRY_VERIFY(!w->tmrPort->isActive());
    const QString text = pvtest::Shown(w->moRecv), hex = pvtest::Shown(w->moRecvHex);
    for (int i = 0; i < 50; ++i) {
        w->tmrPortTimer();
    }
    EXPECT_EQ(pvtest::Shown(w->moRecv), text);
    EXPECT_EQ(pvtest::Shown(w->moRecvHex), hex);
    EXPECT_EQ(w->moRecv->LineCount(), 1);
    // The next byte still comes through at once.
    pty.Write("d");
    PV_TRY_COMPARE(pvtest::Shown(w->moRecv), "abcd");
}

TEST_F(ReceiveWindow, DoubleClickEmptiesOneViewAndTheLineContinues) {
    pty.Write(std::string(30, 'B'));
    PV_TRY_COMPARE(w->Recv.RecvCharCount, 30);
    QTest::mouseDClick(w->moRecv->viewport(), Qt::LeftButton);
    EXPECT_EQ(pvtest::Shown(w->moRecv), "");
    EXPECT_EQ(w->Recv.RecvLineCount, 0);
    EXPECT_EQ(pvtest::Shown(w->moRecvHex), QString("42 ").repeated(30));
    // The line in progress goes on counting: 51 more characters end it.
    pty.Write(std::string(52, 'C'));
    PV_TRY_COMPARE(w->Recv.RecvCharCount, 1);
    EXPECT_EQ(Lines(w->moRecv), (QStringList{QString(51, 'C'), "C"}));

    QTest::mouseDClick(w->moRecvHex->viewport(), Qt::LeftButton);
    EXPECT_EQ(pvtest::Shown(w->moRecvHex), "");
    EXPECT_FALSE(pvtest::Shown(w->moRecv).isEmpty());
}

TEST_F(ReceiveWindow, ViewsKeepAboutTheLastHundredLines) {
    // Checked every 20 lines, so the view is seen while the stream goes on.
    for (int i = 0; i < 250; ++i) {
        pty.Write("line " + std::to_string(i) + "\r");
        if (i % 20 == 19 || i == 249) {
            const QString last = QString("line %1").arg(i);
            PV_TRY_VERIFY(!Lines(w->moRecv).isEmpty() && Lines(w->moRecv).last() == last);
        }
    }
    EXPECT_EQ(w->Recv.Lines(pv::ReceiveModel::Text).LineCount(), 100);
    EXPECT_EQ(w->Recv.Lines(pv::ReceiveModel::Text).LineCount(), 100);
    EXPECT_EQ(Lines(w->moRecv).first(), "line 150");
    EXPECT_EQ(w->Recv.Lines(pv::ReceiveModel::Hex).LineCount(), 100);
    EXPECT_EQ(w->moRecv->LineCount(), 101);  // the empty line after the last end
}

// A tick runs no events: a double click or a close waiting in the queue runs after it, and
// a tick after the close does nothing.
TEST_F(ReceiveWindow, ATickRunsNoEventsOfItsOwn) {
    // Poll by hand so the test decides what runs around the tick.
    ASSERT_TRUE(QObject::disconnect(w->PortPoll, &pv::PollGate::tick, &w->Session,
                                    &pv::SessionEngine::Tick));
    std::string stream;
    for (int i = 0; i < 120; ++i) {
        stream += "r\r";
    }
    pty.Write(stream);
    PV_TRY_COMPARE(Waiting(), static_cast<int>(stream.size()));

    bool ran = false;
    QMetaObject::invokeMethod(
        w.get(),
        [&] {
            ran = true;
            w->moRecvDblClick();
        },
        Qt::QueuedConnection);
    w->tmrPortTimer();
    EXPECT_FALSE(ran);
    EXPECT_EQ(w->Recv.Lines(pv::ReceiveModel::Text).LineCount(), 100);
    PV_TRY_VERIFY(ran);
    EXPECT_EQ(pvtest::Shown(w->moRecv), "");
    EXPECT_EQ(w->Recv.RecvLineCount, 0);
    EXPECT_EQ(w->Recv.Lines(pv::ReceiveModel::Hex).LineCount(), 100);

    pty.Write("late\r");
    PV_TRY_COMPARE(Waiting(), 5);
    QMetaObject::invokeMethod(w.get(), &pv::TfrmModule::btnOpenClick, Qt::QueuedConnection);
    w->tmrPortTimer();
    EXPECT_EQ(w->OpenTag(), 1);
    PV_TRY_VERIFY(w->OpenTag() == 0);
    EXPECT_FALSE(pvtest::LinkOpen(w->Session));
    EXPECT_FALSE(w->PortPoll->IsOn());
    EXPECT_EQ(Lines(w->moRecv), QStringList{"late"});
    w->tmrPortTimer();  // a tick with no link open does nothing
    EXPECT_EQ(Lines(w->moRecv), QStringList{"late"});
}

TEST_F(ReceiveWindow, ViewsKeepTheirTextAcrossCloseAndReopen) {
    pty.Write("one");
    PV_TRY_COMPARE(pvtest::Shown(w->moRecv), "one");
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 1);
    pty.Write("two");
    PV_TRY_COMPARE(pvtest::Shown(w->moRecv), "onetwo");  // continues the last line
    EXPECT_EQ(w->Recv.RecvCharCount, 3);                 // counters start again at the open
}

TEST_F(ReceiveWindow, FollowsTheEndUnlessScrolledUp) {
    auto feedLines = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            pty.Write("row " + std::to_string(i) + "\r");
        }
        const QString last = QString("row %1").arg(to - 1);
        PV_TRY_VERIFY(!Lines(w->moRecv).isEmpty() && Lines(w->moRecv).last() == last);
    };
    QScrollBar* bar = w->moRecv->verticalScrollBar();
    feedLines(0, 40);
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(2);  // the user scrolls up to read
    feedLines(40, 50);
    EXPECT_EQ(bar->value(), 2);

    bar->setValue(bar->maximum());
    feedLines(50, 60);
    EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace

namespace {

// In packet mode a quiet line's last packet shows at a catch-up, with no byte after it, and
// the status bar shows the answer time.
TEST_F(ReceiveWindow, APacketShowsWhenTheLineGoesQuiet) {
    pv::PacketRules rules;
    rules.gapMs = 20;
    w->viewMenu->askPackets = [&rules](pv::PacketRules* r) {
        *r = rules;
        return true;
    };
    w->viewMenu->packets->trigger();
    pty.Write("AB\r\n");
    PV_TRY_COMPARE(Lines(w->moRecvHex), QStringList{"[4] 41 42 0D 0A "});
    EXPECT_EQ(Lines(w->moRecv), QStringList{"[4] AB\u240D\u240A"});
    EXPECT_TRUE(w->linePanel->answerLabel->isHidden());

    const uint8_t ask[] = {'?'};
    w->Session.Write(ask, 1);
    pty.ReadExactly(1);
    pty.Write("C");
    PV_TRY_COMPARE(Lines(w->moRecv).size(), 2);
    EXPECT_TRUE(Lines(w->moRecv).last().startsWith("[1] \u21A9"));
    EXPECT_TRUE(Lines(w->moRecv).last().endsWith(" ms C"));
    PV_TRY_VERIFY(w->linePanel->answerLabel->isVisible());
    EXPECT_TRUE(w->linePanel->answerLabel->text().startsWith("\u21A9"));
}

}  // namespace
