#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "support/fd_read.h"
#include "support/pty_pair.h"
#include "window_fixture.h"

namespace pvtest {

// A shown window with the pty's slave typed in as its port, not yet open.
class ReadyWindow : public WindowTest {
  protected:
    void SetUp() override {
        Start();
        w->pcPort->setCurrentWidget(w->tsCom);
        w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
    }

    PtyPair pty;
};

// A shown window whose serial link is open on the pty's slave, as a user opens it.
class OpenWindow : public ReadyWindow {
  protected:
    void SetUp() override {
        ReadyWindow::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        ASSERT_EQ(w->OpenTag(), 1);
    }

    // Bytes waiting in the window's serial port for its next poll.
    int Waiting() { return BytesWaiting(pvtest::LinkFd(w->Session)); }
};

}  // namespace pvtest
