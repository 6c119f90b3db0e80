#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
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

// The object that holds window `window`'s keys: the file's own for the first window.
QJsonObject WindowObject(const QJsonObject& root, int window) {
    if (window <= 1) {
        return root;
    }
    return root.value(SettingsStore::kWindowsKey).toArray().at(window - 2).toObject();
}

// Stores `values` as window `window`'s object; a list too short is filled with empty ones.
void SetWindowObject(QJsonObject& root, int window, const QJsonObject& values) {
    if (window <= 1) {
        root = values;
        return;
    }
    QJsonArray list = root.value(SettingsStore::kWindowsKey).toArray();
    while (list.size() < window - 1) {
        list.append(QJsonObject());
    }
    list[window - 2] = values;
    root.insert(SettingsStore::kWindowsKey, list);
}

// Reads the file under the lock, applies `change` to its object and replaces it atomically,
// so that a program running beside this one never reads a half-written file; `change` returns
// false to write nothing. A save that cannot complete stores nothing; a damaged file is moved
// aside first.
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

    if (!change(root)) {
        return;
    }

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

const QString SettingsStore::kWindowsKey = QStringLiteral("Windows");

bool SettingsStore::IsProgramKey(const QString& key) {
    return key == QLatin1String("LanguageFlag") || key == QLatin1String("Commands") ||
           key == kWindowsKey;
}

SettingsStore::SettingsStore(QString filePath, int window)
    : path_(std::move(filePath)), window_(window) {}

void SettingsStore::Load(StoredSettings& s) const {
    const std::optional<QJsonObject> file = ReadObject(path_);
    if (!file) {
        return;
    }
    // A further window reads its own keys and the program's language.
    QJsonObject own = WindowObject(*file, window_);
    own.remove(QStringLiteral("LanguageFlag"));
    if (const auto flag = file->constFind(QLatin1String("LanguageFlag"));
        flag != file->constEnd()) {
        own.insert(QStringLiteral("LanguageFlag"), *flag);
    }

    const auto type = own.constFind(QLatin1String("TYPE"));
    if (type == own.constEnd()) {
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
        const auto it = own.constFind(QLatin1String(name));
        if (it == own.constEnd()) {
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
        QJsonObject own = WindowObject(root, window_);
        own.insert(QStringLiteral("TYPE"), s.type);
        own.insert(QStringLiteral("NetPort"), s.netPort);
        own.insert(QStringLiteral("NetIP"), s.netIP);
        own.insert(QStringLiteral("ComBaudRate"), s.comBaudRate);
        own.insert(QStringLiteral("ComPortName"), s.comPortName);
        SetWindowObject(root, window_, own);
        return true;
    });
}

void SettingsStore::SaveLanguage(const QString& languageFlag) const {
    SaveValue(QStringLiteral("LanguageFlag"), languageFlag);
}

QJsonValue SettingsStore::LoadValue(const QString& key) const {
    const std::optional<QJsonObject> root = ReadObject(path_);
    if (!root) {
        return QJsonValue(QJsonValue::Undefined);
    }
    return (IsProgramKey(key) ? *root : WindowObject(*root, window_)).value(key);
}

void SettingsStore::SaveValue(const QString& key, const QJsonValue& value) const {
    Update(path_, [&](QJsonObject& root) {
        if (IsProgramKey(key)) {
            root.insert(key, value);
            return true;
        }
        QJsonObject own = WindowObject(root, window_);
        own.insert(key, value);
        SetWindowObject(root, window_, own);
        return true;
    });
}

QJsonObject SettingsStore::WindowValues() const {
    QJsonObject own = WindowObject(ReadObject(path_).value_or(QJsonObject()), window_);
    for (const QString& key : own.keys()) {
        if (IsProgramKey(key)) {
            own.remove(key);
        }
    }
    return own;
}

void SettingsStore::SetWindowValues(const QJsonObject& values) const {
    Update(path_, [&](QJsonObject& root) {
        QJsonObject own = WindowObject(root, window_);
        for (const QString& key : own.keys()) {
            if (!IsProgramKey(key)) {
                own.remove(key);
            }
        }
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (!IsProgramKey(it.key())) {
                own.insert(it.key(), it.value());
            }
        }
        SetWindowObject(root, window_, own);
        return true;
    });
}

int SettingsStore::FurtherWindowCount() const {
    const std::optional<QJsonObject> root = ReadObject(path_);
    return root ? static_cast<int>(root->value(kWindowsKey).toArray().size()) : 0;
}

void SettingsStore::KeepWindows(const QList<int>& windows) const {
    if (windows.isEmpty() && !QFile::exists(path_)) {
        return;
    }
    Update(path_, [&](QJsonObject& root) {
        if (windows.isEmpty()) {
            if (!root.contains(kWindowsKey)) {
                return false;
            }
            root.remove(kWindowsKey);
            return true;
        }
        QJsonArray kept;
        for (int window : windows) {
            kept.append(WindowObject(root, window));
        }
        root.insert(kWindowsKey, kept);
        return true;
    });
}

}  // namespace pv
