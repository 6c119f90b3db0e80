// View > Timeline...: one window for the program, listing every window's packets by time.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "lang/captions.h"
#include "shell/tfrmmodule.h"
#include "shell/timeline_window.h"
#include "shell/view_menu.h"
#include "shell/window_set.h"
#include "support/modal_box.h"
#include "support/pty_pair.h"
#include "support/wait.h"
#include "window_fixture.h"

namespace {

using pv::TfrmModule;
using pv::TimelineEntry;

class TimelineWindowTest : public pvtest::WindowTest {
  protected:
    TfrmModule* NewWindow() {
        w->mnuNewWindow->trigger();
        TfrmModule* x = w->Windows().Windows().last();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(x));
        return x;
    }
    pv::TimelineWindow* Open(TfrmModule* from) {
        from->viewMenu->timeline->trigger();
        pv::TimelineWindow* t = w->Windows().TimelineShown();
        EXPECT_NE(t, nullptr);
        if (t) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(t));
        }
        return t;
    }
    void Feed(int window, int64_t us, const QByteArray& bytes, int64_t answerUs = -1) {
        TimelineEntry e;
        e.window = window;
        e.firstUs = us;
        e.bytes = bytes;
        e.answerUs = answerUs;
        w->Windows().AddToTimeline(e);
    }
    QStringList Column(const pv::TimelineWindow* t, int column) {
        QStringList cells;
        const QAbstractItemModel* m = t->table->model();
        for (int row = 0; row < m->rowCount(); ++row) {
            cells << m->index(row, column).data().toString();
        }
        return cells;
    }
    // A moment of today, local time, in µs.
    static int64_t At(int h, int m, int s, int us) {
        return QDateTime(QDate::currentDate(), QTime(h, m, s)).toMSecsSinceEpoch() * 1000 + us;
    }
};

// Opened from any window it is the same one; packets handed in join it in batches, in the
// order of their first bytes whichever window ended its packet first; rows copy as text in the
// language shown.
TEST_F(TimelineWindowTest, ListsEveryWindowsPacketsByTimeAndCopiesThem) {
    Start();
    TfrmModule* second = NewWindow();
    Feed(1, At(9, 0, 0, 0), "AT\r");  // before the window is opened: kept all the same
    pv::TimelineWindow* t = Open(second);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Open(w.get()), t);
    EXPECT_EQ(t->windowTitle(), "Timeline");
    PV_TRY_COMPARE(t->table->model()->rowCount(), 1);

    Feed(1, At(9, 0, 0, 900000), QByteArray("\x02OK\x03", 4));
    Feed(2, At(9, 0, 0, 300500), "ok", 12345);    // read earlier, handed in later
    EXPECT_EQ(t->table->model()->rowCount(), 1);  // not one row at a time
    PV_TRY_COMPARE(t->table->model()->rowCount(), 3);
    EXPECT_EQ(Column(t, pv::Timeline::Window), QStringList({"1", "2", "1"}));
    EXPECT_EQ(Column(t, pv::Timeline::Time),
              QStringList({"09:00:00.000000", "09:00:00.300500", "09:00:00.900000"}));
    EXPECT_EQ(Column(t, pv::Timeline::Bytes), QStringList({"41 54 0D", "6F 6B", "02 4F 4B 03"}));
    EXPECT_EQ(Column(t, pv::Timeline::Answer), QStringList({"", "12.3 ms", ""}));

    t->table->selectRow(1);
    t->table->selectionModel()->select(t->table->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    t->table->setFocus();
    QTest::keyClick(t->table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "09:00:00.300500\t2\treceived\t2\t6F 6B\t12.3 ms\tok\n"
              "09:00:00.900000\t1\treceived\t4\t02 4F 4B 03\t\t.OK.\n");

    w->mnuSimplified->trigger();
    EXPECT_EQ(t->windowTitle(), "时间线");
    EXPECT_EQ(t->table->model()->headerData(pv::Timeline::Answer, Qt::Horizontal).toString(),
              "应答时间");
    EXPECT_EQ(Column(t, pv::Timeline::Direction), QStringList({"接收", "接收", "接收"}));

    QTest::mouseClick(t->btnClear, Qt::LeftButton);
    EXPECT_EQ(t->table->model()->rowCount(), 0);
}

// The list goes to a CSV file; a file that cannot be written is said so in a box, and no
// part of it is left behind.
TEST_F(TimelineWindowTest, SavesCsvOrSaysWhyNot) {
    Start();
    QTemporaryDir dir;
    Feed(1, At(9, 0, 0, 0), "a,b");
    pv::TimelineWindow* t = Open(w.get());
    ASSERT_NE(t, nullptr);

    const QString path = dir.filePath("timeline.csv");
    t->askFile = [&] { return path; };
    QTest::mouseClick(t->btnSave, Qt::LeftButton);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              QDate::currentDate()
                      .toString("yyyy-MM-dd")
                      .toUtf8()
                      .prepend("time,window,direction,length,bytes,answer_ms,text\r\n") +
                  " 09:00:00.000000,1,received,3,61 2C 62,,\"a,b\"\r\n");

    const QString bad = dir.filePath("no such folder/timeline.csv");
    t->askFile = [&] { return bad; };
    const pvtest::BoxSeen box =
        pvtest::CloseNextBox([&] { QTest::mouseClick(t->btnSave, Qt::LeftButton); });
    ASSERT_TRUE(box.shown);
    EXPECT_TRUE(box.text.startsWith(pv::LanguageTexts().strTimelineWriteError[0].arg(bad)))
        << box.text.toStdString();
    EXPECT_FALSE(QFile::exists(bad));
}

// Two windows in packet mode, each on a line of its own, as two adapters on the two wires of
// one line: their packets reach the timeline with their numbers, in order, each answer with
// its time.
TEST_F(TimelineWindowTest, PacketsOfTwoWindowsOnTwoLines) {
    Start();
    TfrmModule* second = NewWindow();
    pvtest::PtyPair wireA;
    pvtest::PtyPair wireB;
    for (auto [x, pty] : {std::pair{w.get(), &wireA}, std::pair{second, &wireB}}) {
        x->viewMenu->askPackets = [](pv::PacketRules* r) {
            r->gapMs = 20;
            return true;
        };
        x->viewMenu->packets->trigger();
        x->pcPort->setCurrentWidget(x->tsCom);
        x->cmbPort->setEditText(QString::fromStdString(pty->SlavePath()));
        QTest::mouseClick(x->btnOpen, Qt::LeftButton);
        ASSERT_TRUE(x->Session.IsOpen());
    }
    pv::TimelineWindow* t = Open(w.get());
    ASSERT_NE(t, nullptr);
    const QAbstractItemModel* rows = t->table->model();

    wireA.Write("REQ\r\n");
    PV_TRY_COMPARE(rows->rowCount(), 1);
    const uint8_t ask[] = {'?'};
    second->Session.Write(ask, 1);
    wireB.ReadExactly(1);
    wireB.Write("ANS\r\n");
    PV_TRY_COMPARE(rows->rowCount(), 2);
    EXPECT_EQ(Column(t, pv::Timeline::Window), QStringList({"1", "2"}));
    EXPECT_EQ(Column(t, pv::Timeline::Text), QStringList({"REQ..", "ANS.."}));
    EXPECT_EQ(Column(t, pv::Timeline::Answer).at(0), "");
    EXPECT_TRUE(Column(t, pv::Timeline::Answer).at(1).endsWith(" ms"));
    EXPECT_LE(t->table->model()->index(0, 0).data().toString(),
              t->table->model()->index(1, 0).data().toString());
}

}  // namespace
