#pragma once

#include <QJsonValue>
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
class SettingsStore {
  public:
    explicit SettingsStore(QString filePath);

    const QString& FilePath() const { return path_; }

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

  private:
    QString path_;
};

}  // namespace pv
