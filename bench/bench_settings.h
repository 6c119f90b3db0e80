#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace pvbench {

// The settings file of a case's window, in the case's own folder: the user's are never read or
// written.
inline QString SettingsPath(const char* configDir) {
    return QString::fromLocal8Bit(configDir) + QStringLiteral("/Portvane.json");
}

// Writes the settings the window starts with; false when the file cannot be written.
inline bool WriteSettings(const char* configDir, const QJsonObject& settings) {
    QFile file(SettingsPath(configDir));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(settings).toJson()) > 0;
}

}  // namespace pvbench
