#pragma once

#include <gtest/gtest.h>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>

#include <sys/ioctl.h>

#include <memory>

#include "shell/tfrmmodule.h"
#include "support/fresh_config.h"
#include "support/pty_pair.h"

namespace pvtest {

// A shown window whose serial link is open on the pty's slave, as a user opens it.
class OpenWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        w = std::make_unique<pv::TfrmModule>([] { return QStringList{}; });
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->pcPort->setCurrentWidget(w->tsCom);
        w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        ASSERT_EQ(w->OpenTag(), 1);
    }

    // Bytes waiting in the window's serial port for its next poll.
    int Waiting() {
        int n = 0;
        ioctl(w->Serial().Fd(), FIONREAD, &n);
        return n;
    }

    FreshConfig config;
    PtyPair pty;
    std::unique_ptr<pv::TfrmModule> w;
};

}  // namespace pvtest
