#pragma once

#include <QString>
#include <QTemporaryDir>

namespace pvtest {

// An empty folder of its own for the settings file, for as long as it lives: hand FilePath()
// to the window or the store, and no test sees what another stored.
class SettingsFolder {
  public:
    SettingsFolder() = default;
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    // Stands for XDG_CONFIG_HOME.
    QString Path() const { return dir_.path(); }
    QString FilePath() const { return dir_.path() + QStringLiteral("/TALVEX/Portvane.json"); }

  private:
    QTemporaryDir dir_;
};

}  // namespace pvtest
