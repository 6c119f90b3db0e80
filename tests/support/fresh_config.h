#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace pvtest {

// Points the settings at an empty folder of its own for as long as it lives, so that no test
// sees what another stored.
class FreshConfig {
  public:
    FreshConfig() : saved_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }
    ~FreshConfig() { qputenv("XDG_CONFIG_HOME", saved_); }
    FreshConfig(const FreshConfig&) = delete;
    FreshConfig& operator=(const FreshConfig&) = delete;

    QString Path() const { return dir_.path(); }

  private:
    QByteArray saved_;
    QTemporaryDir dir_;
};

}  // namespace pvtest
