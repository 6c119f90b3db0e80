#pragma once

#include <gtest/gtest.h>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "shell/tfrmmodule.h"
#include "support/fresh_config.h"
#include "support/pty_pair.h"

namespace pvtest {

// A shown window with the pty's slave typed in as its port, not yet open.
class ReadyWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        w = std::make_unique<pv::TfrmModule>([] { return QStringList{}; });
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->pcPort->setCurrentWidget(w->tsCom);
        w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
    }

    FreshConfig config;
    PtyPair pty;
    std::unique_ptr<pv::TfrmModule> w;
};

// A shown window whose serial link is open on the pty's slave, as a user opens it.
class OpenWindow : public ReadyWindow {
  protected:
    void SetUp() override {
        ReadyWindow::SetUp();
        if (HasFatalFailure())
            return;
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        ASSERT_EQ(w->OpenTag(), 1);
    }
};

}  // namespace pvtest
