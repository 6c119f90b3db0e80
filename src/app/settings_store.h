#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include "lang/languages.h"
#include "links/link.h"

namespace pv {

// The values the program remembers between runs. The defaults are those of a first start,
// written only here: the window's fields and controls start from them.
struct StoredSettings {
    int type = kSerialLink;  // link kind as read back: anything but kSerialLink means network
    QString comBaudRate = QStringLiteral("115200,n,8,1");
    QString comPortName = QStringLiteral("COM1");
    QString netIP = QStringLiteral("192.168.1.101");
    QString netPort = QStringLiteral("5003");
    QString languageFlag = LanguageFlagFor(kEnglish);
};

// Where the settings live: $XDG_CONFIG_HOME/TALVEX/Portvane.json, or ~/.config/TALVEX/... while
// that variable is unset or empty.
QString DefaultSettingsPath();
// The same rule for a given value of XDG_CONFIG_HOME and a given home folder.
QString SettingsPathFor(const QString& configHome, const QString& home);

// One JSON file at the path it is given. Every operation opens, works and closes; nothing is
// cached. No operation reports a failure.
//
// The first window's settings are the file's own keys. A further window, number 2 and up,
// keeps the same keys in an object of its own in the list under "Windows" (window n at index
// n - 2). The language, the command list and that list are the program's: they are always
// the file's own keys, whichever window reads or writes them.
class SettingsStore {
  public:
    explicit SettingsStore(QString filePath, int window = 1);

    const QString& FilePath() const { return path_; }
    int Window() const { return window_; }
    static const QString kWindowsKey;
    // True for a key that is the program's rather than a window's.
    static bool IsProgramKey(const QString& key);

    // Fills `s` in the fixed order, stopping at the first value of the wrong kind; values
    // not read keep what `s` held. Never creates the file.
    void Load(StoredSettings& s) const;
    // Writes "TYPE" and the four link settings of `s`; its language is not written.
    void SavePortSettings(const StoredSettings& s) const;
    void SaveLanguage(const QString& languageFlag) const;
    // Settings beyond the fixed set, each under a key of its own; Undefined when missing or
    // unreadable.
    QJsonValue LoadValue(const QString& key) const;
    void SaveValue(const QString& key, const QJsonValue& value) const;

    // This window's own keys, without the program's.
    QJsonObject WindowValues() const;
    // Replaces this window's own keys with `values` (the program's keys in it are left out).
    void SetWindowValues(const QJsonObject& values) const;
    // How many further windows the list holds.
    int FurtherWindowCount() const;
    // Rewrites the list to hold, in this order, the objects of the further windows numbered in
    // `windows`, as the file has them now: the windows open when a program ends. An empty list
    // takes the key away (and writes nothing when it was not there).
    void KeepWindows(const QList<int>& windows) const;

  private:
    QString path_;
    int window_ = 1;
};

}  // namespace pv
