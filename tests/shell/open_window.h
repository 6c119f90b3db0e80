#pragma once

#include <gtest/gtest.h>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "shell/tfrmmodule.h"
#include "support/pty_pair.h"
#include "support/settings_folder.h"

namespace pvtest {

// A shown window whose serial link is open on the pty's slave, as a user opens it.
class OpenWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        w = std::make_unique<pv::TfrmModule>([] { return QStringList{}; }, config.FilePath());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->pcPort->setCurrentWidget(w->tsCom);
        w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        ASSERT_EQ(w->OpenTag(), 1);
    }

    SettingsFolder config;
    PtyPair pty;
    std::unique_ptr<pv::TfrmModule> w;
};

}  // namespace pvtest
