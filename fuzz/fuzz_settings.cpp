// The settings file: whatever bytes are on disk when the program starts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/settings_store.h"
#include "fuzz_check.h"

namespace {

// Path of the temporary file that every input is written to. LLVMFuzzerInitialize sets it once,
// and each run reuses it.
std::string g_path;

// Registered with atexit so the temporary file is removed when the fuzzer exits. It does nothing
// if the path was never set.
void RemoveFile() {
    if (!g_path.empty()) {
        unlink(g_path.c_str());
    }
}

// Values that neither the defaults nor any file can hold without being read from it.
pv::StoredSettings Untouched() {
    // Starts from the defaults and then overwrites each field the test checks. A field that still
    // equals its sentinel after Load was therefore never assigned from the file.
    pv::StoredSettings s;
    s.type = -424242;
    s.comBaudRate = s.comPortName = s.netIP = s.netPort = s.languageFlag =
        QStringLiteral("\x01untouched");
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // mkstemp replaces the trailing XXXXXX in place, so the array must be writable, and the real
    // name is read back from it afterwards.
    char name[] = "/tmp/portvane-fuzz-settings-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        perror("mkstemp");
        abort();
    }
    // Only the name is kept. Each input reopens the file with fopen in "wb" mode, which truncates
    // it, so the file holds exactly that input's bytes.
    close(fd);
    g_path = name;
    atexit(RemoveFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(g_path.c_str(), "wb");
    Check(f != nullptr);
    Check(fwrite(data, 1, size, f) == size);
    Check(fclose(f) == 0);

    // Load writes straight into s, so any field it skips keeps its sentinel.
    pv::StoredSettings s = Untouched();
    pv::SettingsStore(QString::fromStdString(g_path)).Load(s);

    const pv::StoredSettings untouched = Untouched();
    const pv::StoredSettings defaults;
    // The same bytes are parsed separately to predict what Load should have read. Malformed JSON
    // or a non-object document gives an empty object, so every key then counts as missing.
    const QJsonObject root = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data),
                                                                static_cast<qsizetype>(size)))
                                 .object();

    // TYPE: kept, the default for a missing key, or the integer the file holds.
    const auto type = root.constFind(QLatin1String("TYPE"));
    // TYPE counts as not read when it still holds the sentinel. The exception is a file that
    // itself holds -424242, because then a read and a skip look the same.
    bool stopped = s.type == untouched.type &&
                   !(type != root.constEnd() && type->toDouble() == untouched.type);
    if (!stopped) {
        if (type == root.constEnd()) {
            Check(s.type == defaults.type);
        } else {
            // A TYPE that was read must come from a JSON number equal to the stored integer, so a
            // file value of 3.5 can never pass.
            Check(type->isDouble() && type->toDouble() == static_cast<double>(s.type));
        }
    }

    // Member pointers let one loop check each string field against its JSON key. The test expects
    // Load to read them in this order, after TYPE.
    const std::pair<const char*, QString pv::StoredSettings::*> fields[] = {
        {"ComBaudRate", &pv::StoredSettings::comBaudRate},
        {"ComPortName", &pv::StoredSettings::comPortName},
        {"NetIP", &pv::StoredSettings::netIP},
        {"NetPort", &pv::StoredSettings::netPort},
        {"LanguageFlag", &pv::StoredSettings::languageFlag},
    };
    for (const auto& [name, field] : fields) {
        const auto it = root.constFind(QLatin1String(name));
        const bool inFile = it != root.constEnd() && it->isString();
        // This is the same sentinel test as for TYPE: unchanged, and not because the file held the
        // sentinel string.
        if (s.*field == untouched.*field && !(inFile && it->toString() == untouched.*field)) {
            // Reading stops at the first value of the wrong kind and never resumes.
            stopped = true;
            continue;
        }
        // After any skipped field, no later field may have been read.
        Check(!stopped);
        if (it == root.constEnd()) {
            Check(s.*field == defaults.*field);
        } else {
            // A key that is present and was read must be a string that matches exactly.
            Check(it->isString() && it->toString() == s.*field);
        }
    }
    return 0;
}
