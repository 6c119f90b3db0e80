#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <utility>

#include "shell/tfrmmodule.h"
#include "support/engine_link.h"
#include "support/settings_folder.h"

namespace pvtest {

// A test with a window of its own, started on an empty port list and a settings folder of its
// own, so that what one test stores never reaches another.
class WindowTest : public ::testing::Test {
  protected:
    void TearDown() override { w.reset(); }

    // A new shown window, as at a program start; the previous one is destroyed first.
    void Start(pv::PortEnumerator ports = [] { return QStringList{}; }) {
        w.reset();
        w = std::make_unique<pv::TfrmModule>(std::move(ports), settingsFolder.FilePath());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }

    QString SettingsPath() const { return settingsFolder.FilePath(); }
    void WriteFile(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsPath()).absolutePath()));
        QFile f(SettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    void WriteJson(const QJsonObject& o) { WriteFile(QJsonDocument(o).toJson()); }
    QByteArray StoredBytes() const {
        QFile f(SettingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject Stored() const { return QJsonDocument::fromJson(StoredBytes()).object(); }

    SettingsFolder settingsFolder;
    std::unique_ptr<pv::TfrmModule> w;
};

}  // namespace pvtest
