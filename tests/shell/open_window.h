#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "support/pty_pair.h"
#include "window_fixture.h"

namespace pvtest {

// A shown window whose serial link is open on the pty's slave, as a user opens it.
class OpenWindow : public WindowTest {
  protected:
    void SetUp() override {
        Start();
        w->pcPort->setCurrentWidget(w->tsCom);
        w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        ASSERT_EQ(w->OpenTag(), 1);
    }

    PtyPair pty;
};

}  // namespace pvtest
