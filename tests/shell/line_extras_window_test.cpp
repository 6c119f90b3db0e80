// Time prefixes and the check of received frames, chosen in the View menu of an open window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include "open_window.h"
#include "shell/line_panel.h"
#include "shell/recv_view.h"
#include "shell/view_menu.h"
#include "shown.h"
#include "support/wait.h"

namespace {

using LineExtrasWindow = pvtest::OpenWindow;

// The frame counts as the status bar shows them.
QString FrameCounts(pv::LinePanel* panel) {
    return QTextDocumentFragment::fromHtml(panel->framesLabel->text())
        .toPlainText()
        .replace(QChar::Nbsp, QLatin1Char(' '));
}

TEST_F(LineExtrasWindow, CheckedFramesAreMarkedAndCounted) {
    EXPECT_TRUE(w->linePanel->framesLabel->isHidden());
    w->viewMenu->checkFrames->trigger();
    EXPECT_FALSE(w->linePanel->framesLabel->isHidden());

    pty.Write(
        "\x01"
        "A40\r\x01"
        "A41\r");
    PV_TRY_COMPARE(FrameCounts(w->linePanel), QString::fromUtf16(u"Frames \u2713 1  \u2717 1"));
    const pv::ViewLines& lines = w->Recv.Lines(pv::ReceiveModel::Text);
    EXPECT_EQ(lines.Tag(0).mark, pv::LineMark::Right);
    EXPECT_EQ(lines.Tag(1).mark, pv::LineMark::Wrong);

    // The SOH field's value, its box left unticked.
    w->edSOH->setText("02");
    pty.Write(
        "\x02"
        "ABC42\r");
    PV_TRY_COMPARE(FrameCounts(w->linePanel), QString::fromUtf16(u"Frames \u2713 2  \u2717 1"));

    // Counted since the open.
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 1);
    EXPECT_EQ(FrameCounts(w->linePanel), QString::fromUtf16(u"Frames \u2713 0  \u2717 0"));
}

TEST_F(LineExtrasWindow, TimedLinesAreCopiedWithTheirTime) {
    const int64_t t0 = QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7, 30)).toMSecsSinceEpoch();
    int64_t now = t0;
    w->Recv.SetClock([&now] { return now; });
    w->viewMenu->timestamps[static_cast<int>(pv::Timestamps::Time)]->trigger();
    pty.Write("AB\r");
    PV_TRY_COMPARE(pvtest::Shown(w->moRecv), "09:05:07.030 AB\n");
    EXPECT_EQ(pvtest::Shown(w->moRecvHex), "09:05:07.030 41 42 \n");

    now = t0 + 1500;
    w->viewMenu->timestamps[static_cast<int>(pv::Timestamps::Delta)]->trigger();
    pty.Write("C\r");
    PV_TRY_COMPARE(pvtest::Shown(w->moRecv), "09:05:07.030 AB\n+01.500 C\n");
    w->moRecv->selectAll();
    w->moRecv->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "09:05:07.030 AB\n+01.500 C\n");
    w->Recv.SetClock(nullptr);  // `now` goes before the window does
}

// Chosen in the View menu and kept: what the window sends shows in both views on lines of its
// own, marked as sent, between what it receives.
TEST_F(LineExtrasWindow, SentDataShowsWhenChosen) {
    EXPECT_FALSE(w->viewMenu->showSent->isChecked());
    w->viewMenu->showSent->trigger();
    EXPECT_TRUE(Stored().value(QStringLiteral("ShowSentData")).toBool());
    pty.Write("A");
    PV_TRY_COMPARE(pvtest::Shown(w->moRecv), "A");
    w->edSendHex->setText("50 31");
    QTest::mouseClick(w->btnSendHex, Qt::LeftButton);
    EXPECT_EQ(pty.ReadExactly(2), (std::vector<unsigned char>{0x50, 0x31}));
    pty.Write("B\r");
    PV_TRY_COMPARE(pvtest::Shown(w->moRecv), QStringLiteral("A\n\u2192 P1\nB\n"));
    EXPECT_EQ(pvtest::Shown(w->moRecvHex), QStringLiteral("41 \n\u2192 50 31 \n42 \n"));
    EXPECT_TRUE(w->Recv.Lines(pv::ReceiveModel::Text).Tag(1).sent);

    Start();
    EXPECT_TRUE(w->viewMenu->showSent->isChecked());
}

}  // namespace
