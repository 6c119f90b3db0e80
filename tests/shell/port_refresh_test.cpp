#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "shell/tfrmmodule.h"
#include "support/pty_pair.h"
#include "window_fixture.h"

namespace {

using pv::PortEntry;

// A window over an enumeration the test changes at will, counting how often it is read.
class PortRefresh : public pvtest::WindowTest {
  protected:
    void SetUp() override {
        Start([this] {
            ++reads;
            return pv::PortEntries(ports);
        });
    }
    QStringList Items() const {
        QStringList items;
        for (int i = 0; i < w->cmbPort->count(); ++i) {
            items << w->cmbPort->itemText(i);
        }
        return items;
    }
    QString ToolTip(int i) const { return w->cmbPort->itemData(i, Qt::ToolTipRole).toString(); }
    void OpenDropDown() {
        w->cmbPort->showPopup();
        w->cmbPort->hidePopup();
    }
    // The platform confirms each state change later with an event of its own: let it come
    // before the next step, so that every read is counted where it belongs.
    void MinimiseAndRestore() {
        w->showMinimized();
        QCoreApplication::processEvents();
        w->showNormal();
        QCoreApplication::processEvents();
    }

    QList<PortEntry> ports{{"ttyS0", ""}};
    int reads = 0;
};

TEST_F(PortRefresh, APortAppearsAndDisappearsWhileTheTypedTextStays) {
    ASSERT_EQ(Items(), QStringList{"ttyS0"});
    ASSERT_EQ(reads, 1);  // at start only
    QLineEdit* edit = w->cmbPort->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "/dev/serial/by-id/usb-adapter");
    edit->setCursorPosition(5);

    ports.append(PortEntry{"ttyUSB0", "FT232R USB UART"});
    OpenDropDown();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(Items(), (QStringList{"ttyS0", "ttyUSB0"}));
    EXPECT_EQ(ToolTip(0), "");
    EXPECT_EQ(ToolTip(1), "ttyUSB0 - FT232R USB UART");
    EXPECT_EQ(w->cmbPort->currentText(), "/dev/serial/by-id/usb-adapter");
    EXPECT_EQ(edit->cursorPosition(), 5);

    // Chosen from the list, then unplugged: the field still names it.
    w->cmbPort->setCurrentIndex(1);
    ports.removeLast();
    MinimiseAndRestore();
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(Items(), QStringList{"ttyS0"});
    EXPECT_EQ(w->cmbPort->currentText(), "ttyUSB0");

    // Nothing left: the sixteen COM names, and still the same text.
    ports.clear();
    OpenDropDown();
    EXPECT_EQ(w->cmbPort->count(), 16);
    EXPECT_EQ(w->cmbPort->itemText(0), "COM1");
    EXPECT_EQ(w->cmbPort->currentText(), "ttyUSB0");

    // The stable name that was typed still opens.
    pvtest::PtyPair pty;
    w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
    OpenDropDown();
    w->btnOpen->click();
    EXPECT_EQ(w->OpenTag(), 1);
    EXPECT_EQ(w->ComPortName, QString::fromStdString(pty.SlavePath()));
}

TEST_F(PortRefresh, ASelectionInTheFieldSurvivesAndAnUnchangedListIsLeftAlone) {
    QLineEdit* edit = w->cmbPort->lineEdit();
    w->cmbPort->setEditText("ttyACM0");
    edit->setSelection(3, 3);
    ports.prepend(PortEntry{"ttyACM0", "Pico"});
    OpenDropDown();
    EXPECT_EQ(Items(), (QStringList{"ttyACM0", "ttyS0"}));
    EXPECT_EQ(w->cmbPort->currentIndex(), 0);  // the typed name is in the list now
    EXPECT_EQ(edit->selectedText(), "ACM");

    // The same list again leaves the field untouched, down to its undo history.
    edit->end(false);
    QTest::keyClicks(edit, "9");
    OpenDropDown();
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(w->cmbPort->currentText(), "ttyACM09");
    ASSERT_TRUE(edit->isUndoAvailable());
    edit->undo();
    EXPECT_EQ(w->cmbPort->currentText(), "ttyACM0");
}

TEST_F(PortRefresh, OnlyARestoreFromMinimisedReadsTheList) {
    w->showMaximized();
    QCoreApplication::processEvents();
    w->showNormal();
    w->hide();
    w->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
    MinimiseAndRestore();
    EXPECT_EQ(reads, 2);

    // While a link is open its page is locked: a restore leaves the list alone.
    pvtest::PtyPair pty;
    w->pcPort->setCurrentWidget(w->tsCom);
    w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
    w->btnOpen->click();
    ASSERT_EQ(w->OpenTag(), 1);
    MinimiseAndRestore();
    EXPECT_EQ(reads, 2);
}

}  // namespace
