#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLockFile>
#include <QSaveFile>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace pv {

namespace {

// Another running copy holds the lock only for one read-modify-write; waiting longer than
// this means it hung, and losing one save is better than freezing the window.
constexpr int kLockWaitMs = 5000;

// The file's object, or nothing when it is missing, unreadable or not a JSON object.
std::optional<QJsonObject> ReadObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

std::optional<int> ToInt32(const QJsonValue& v) {
    if (!v.isDouble()) {
        return std::nullopt;
    }
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(d);
}

// Reads the file under the lock, applies `change` to its object and replaces it atomically.
// A save that cannot complete stores nothing; a damaged file is moved aside first.
template <typename Change>
void Update(const QString& path, Change change) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        return;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        return;
    }

    QJsonObject root;
    if (QFile::exists(path)) {
        if (std::optional<QJsonObject> current = ReadObject(path)) {
            root = std::move(*current);
        } else {
            // Keep the damaged bytes for the user instead of silently overwriting them.
            const QString bad = path + QStringLiteral(".bad");
            QFile::remove(bad);
            if (!QFile::rename(path, bad)) {
                return;
            }
        }
    }

    change(root);

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return;
    }
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return;
    }
    out.commit();
}

}  // namespace

QString SettingsPathFor(const QString& configHome, const QString& home) {
    const QString base = configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome;
    return base + QStringLiteral("/TALVEX/Portvane.json");
}

QString DefaultSettingsPath() {
    return SettingsPathFor(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
}

SettingsStore::SettingsStore(QString filePath) : path_(std::move(filePath)) {}

void SettingsStore::Load(StoredSettings& s) const {
    const std::optional<QJsonObject> root = ReadObject(path_);
    if (!root) {
        return;
    }

    const auto type = root->constFind(QLatin1String("TYPE"));
    if (type == root->constEnd()) {
        s.type = kSerialLink;
    } else if (const std::optional<int> value = ToInt32(*type)) {
        s.type = *value;
    } else {
        return;
    }

    const StoredSettings defaults;
    const std::pair<const char*, QString StoredSettings::*> fields[] = {
        {"ComBaudRate", &StoredSettings::comBaudRate},
        {"ComPortName", &StoredSettings::comPortName},
        {"NetIP", &StoredSettings::netIP},
        {"NetPort", &StoredSettings::netPort},
        {"LanguageFlag", &StoredSettings::languageFlag},
    };
    for (const auto& [name, field] : fields) {
        const auto it = root->constFind(QLatin1String(name));
        if (it == root->constEnd()) {
            s.*field = defaults.*field;
        } else if (it->isString()) {
            s.*field = it->toString();
        } else {
            return;  // first value of the wrong kind ends the reading
        }
    }
}

void SettingsStore::SavePortSettings(const StoredSettings& s) const {
    Update(path_, [&](QJsonObject& root) {
        root.insert(QStringLiteral("TYPE"), s.type);
        root.insert(QStringLiteral("NetPort"), s.netPort);
        root.insert(QStringLiteral("NetIP"), s.netIP);
        root.insert(QStringLiteral("ComBaudRate"), s.comBaudRate);
        root.insert(QStringLiteral("ComPortName"), s.comPortName);
    });
}

void SettingsStore::SaveLanguage(const QString& languageFlag) const {
    Update(path_,
           [&](QJsonObject& root) { root.insert(QStringLiteral("LanguageFlag"), languageFlag); });
}

QJsonValue SettingsStore::LoadValue(const QString& key) const {
    const std::optional<QJsonObject> root = ReadObject(path_);
    return root ? root->value(key) : QJsonValue(QJsonValue::Undefined);
}

void SettingsStore::SaveValue(const QString& key, const QJsonValue& value) const {
    Update(path_, [&](QJsonObject& root) { root.insert(key, value); });
}

}  // namespace pv
