/*
 * Exercises SettingsStore, which keeps the program's settings as one JSON object in a file. Load
 * copies known keys into a StoredSettings in a fixed order, and each save method changes only its
 * own keys and writes the whole object back. Further windows keep their own keys in a "Windows"
 * list inside the same object, while the language and commands stay at the top level. The tests
 * cover first start, damaged and unwritable files, unknown keys, and several threads saving at
 * once.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using pv::StoredSettings;

// Values no default has, so a test can tell "left alone" from "reset to default".
StoredSettings Sentinel() {
    StoredSettings s;
    s.type = 7;
    s.comBaudRate = "keep-baud";
    s.comPortName = "keep-port";
    s.netIP = "keep-ip";
    s.netPort = "keep-netport";
    s.languageFlag = "keep-lang";
    return s;
}

StoredSettings Port(int type, const QString& netPort, const QString& netIP,
                    const QString& comBaudRate, const QString& comPortName) {
    StoredSettings s;
    s.type = type;
    s.netPort = netPort;
    s.netIP = netIP;
    s.comBaudRate = comBaudRate;
    s.comPortName = comPortName;
    s.languageFlag = "not-saved";  // a port save never writes the language
    return s;
}

// Flattens all six fields into strings so one comparison reports every difference in a failure
// message.
std::vector<std::string> Fields(const StoredSettings& s) {
    return {std::to_string(s.type), s.comBaudRate.toStdString(), s.comPortName.toStdString(),
            s.netIP.toStdString(),  s.netPort.toStdString(),     s.languageFlag.toStdString()};
}

class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        // The folder below the temporary directory does not exist yet, so saves must create it and
        // the first-start test can check that loading does not.
        path_ = tmp_.path() + "/TALVEX/Portvane.json";
    }

    // Writes the bytes exactly as given, creating parent folders; the target is the store's file
    // unless path is given.
    void WriteRaw(const QByteArray& bytes, const QString& path = {}) {
        const QString target = path.isEmpty() ? path_ : path;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Returns an empty array when the file cannot be opened, so a missing file and an empty one
    // read the same here.
    static QByteArray ReadRaw(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QJsonObject ReadObject() const {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(ReadRaw(path_), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_TRUE(doc.isObject());
        return doc.object();
    }

    // Builds a fresh store for each load, so nothing an earlier store held can affect what is
    // read.
    StoredSettings LoadOver(StoredSettings s) const {
        pv::SettingsStore(path_).Load(s);
        return s;
    }

    QTemporaryDir tmp_;
    QString path_;
};

TEST_F(SettingsStoreTest, FirstStartKeepsDefaultsAndCreatesNothing) {
    // With no file, Load leaves its argument unchanged: defaults stay defaults and the sentinel
    // stays the sentinel, and neither the file nor its folder is created.
    EXPECT_EQ(Fields(LoadOver(StoredSettings{})),
              (std::vector<std::string>{"0", "115200,n,8,1", "COM1", "192.168.1.101", "5003",
                                        "English"}));
    EXPECT_EQ(Fields(LoadOver(Sentinel())), Fields(Sentinel()));
    EXPECT_FALSE(QFileInfo::exists(path_));
    EXPECT_FALSE(QFileInfo::exists(tmp_.path() + "/TALVEX"));
}

TEST(SettingsLocation, FollowsXdgConfigHomeElseTheHomeFolder) {
    // An empty first argument falls back to .config in the home folder, with the same folder and
    // file name below it.
    EXPECT_EQ(pv::SettingsPathFor("/cfg", "/home/u"), "/cfg/TALVEX/Portvane.json");
    EXPECT_EQ(pv::SettingsPathFor("", "/home/u"), "/home/u/.config/TALVEX/Portvane.json");
}

TEST_F(SettingsStoreTest, SavedValuesLoadBack) {
    const pv::SettingsStore store(path_);
    store.SavePortSettings(Port(1, "6000", "127.0.0.1", "9600,e,7,2", "ttyUSB0"));
    store.SaveLanguage("ChineseBIG5");
    EXPECT_EQ(Fields(LoadOver(Sentinel())),
              (std::vector<std::string>{"1", "9600,e,7,2", "ttyUSB0", "127.0.0.1", "6000",
                                        "ChineseBIG5"}));

    const QJsonObject root = ReadObject();
    // Exactly six keys: the five port values and the language, with TYPE written as a JSON number
    // rather than as text.
    EXPECT_EQ(root.size(), 6);
    EXPECT_TRUE(root.value("TYPE").isDouble());
    EXPECT_EQ(root.value("TYPE").toInteger(), 1);

    // A later port save replaces those values and leaves the language alone.
    store.SavePortSettings(Port(0, "", "10.0.0.1", "115200,n,8,1", "ttyS3"));
    // An empty NetPort is saved and loaded as an empty string, not replaced by the default.
    EXPECT_EQ(
        Fields(LoadOver(Sentinel())),
        (std::vector<std::string>{"0", "115200,n,8,1", "ttyS3", "10.0.0.1", "", "ChineseBIG5"}));
}

TEST_F(SettingsStoreTest, LoadReadsInOrderAndStopsAtTheFirstWrongKind) {
    const std::vector<std::string> sentinel = Fields(Sentinel());
    const std::vector<std::string> defaults = Fields(StoredSettings{});
    struct Case {
        const char* label;
        // Text that is not JSON, a JSON array and an empty file all leave every field untouched,
        // unlike an empty object, which resets every field to its default.
        QByteArray file;
        std::vector<std::string> expected;
    };
    // Each case starts from the sentinel. Keys are read in the order TYPE, ComBaudRate,
    // ComPortName, NetIP, NetPort, LanguageFlag; an absent key sets the default, and the first
    // value of the wrong kind stops the load, so it and every later field keep what they held. For
    // example "NetIP as number" loads the first three values and keeps the sentinel's address,
    // port and language. TYPE must be a whole number within int: -2147483648 loads, while 1.5,
    // 2147483648 and null stop at once.
    const Case cases[] = {
        {"all present",
         R"({"TYPE":2,"ComBaudRate":"9600,n,8,1","ComPortName":"ttyS1","NetIP":"10.1.1.1",)"
         R"("NetPort":"7000","LanguageFlag":"ChineseGB"})",
         {"2", "9600,n,8,1", "ttyS1", "10.1.1.1", "7000", "ChineseGB"}},
        {"empty object gives defaults", "{}", defaults},
        {"names are case-sensitive", R"({"type":5,"netip":"10.0.0.9"})", defaults},
        {"TYPE alone",
         R"({"TYPE":-3})",
         {"-3", "115200,n,8,1", "COM1", "192.168.1.101", "5003", "English"}},
        {"TYPE as string stops before later values",
         R"({"TYPE":"1","ComBaudRate":"9600,n,8,1","LanguageFlag":"ChineseGB"})", sentinel},
        {"TYPE fractional", R"({"TYPE":1.5,"NetPort":"1"})", sentinel},
        {"TYPE above int range", R"({"TYPE":2147483648})", sentinel},
        {"TYPE at int minimum",
         R"({"TYPE":-2147483648})",
         {"-2147483648", "115200,n,8,1", "COM1", "192.168.1.101", "5003", "English"}},
        {"TYPE null", R"({"TYPE":null})", sentinel},
        {"NetIP as number",
         R"({"TYPE":1,"ComBaudRate":"4800,n,8,1","ComPortName":"ttyS2","NetIP":192,)"
         R"("NetPort":"9","LanguageFlag":"ChineseGB"})",
         {"1", "4800,n,8,1", "ttyS2", "keep-ip", "keep-netport", "keep-lang"}},
        {"absent then wrong kind",
         R"({"TYPE":1,"NetPort":false,"LanguageFlag":"ChineseGB"})",
         {"1", "115200,n,8,1", "COM1", "192.168.1.101", "keep-netport", "keep-lang"}},
        {"empty strings are values",
         R"({"ComPortName":"","LanguageFlag":""})",
         {"0", "115200,n,8,1", "", "192.168.1.101", "5003", ""}},
        {"unknown flag kept as written",
         R"({"LanguageFlag":"chinesegb"})",
         {"0", "115200,n,8,1", "COM1", "192.168.1.101", "5003", "chinesegb"}},
        {"truncated", R"({"TYPE":1,"ComPortName":"tty)", sentinel},
        {"binary", QByteArray("\x00\xff\x13\x37{\x01", 6), sentinel},
        {"not an object", "[1,2,3]", sentinel},
        {"empty file", "", sentinel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case truncates and rewrites the same file, so the cases do not depend on each
        // other.
        WriteRaw(c.file);
        EXPECT_EQ(Fields(LoadOver(Sentinel())), c.expected);
    }
}

TEST_F(SettingsStoreTest, DamagedFileIsSetAsideOnSave) {
    const QByteArray damaged[] = {
        R"({"TYPE":1,"ComPortName":"tty)",
        QByteArray("\x00\xff\x13\x37{\x01", 6),
        "[\"not\", \"an object\"]",
    };
    // A save over a damaged file moves the damaged bytes to this name, replacing the older copy
    // written there first.
    const QString bad = path_ + ".bad";
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        WriteRaw("older bad copy", bad);
        WriteRaw(bytes);
        // Loading a damaged file leaves every field as it was.
        EXPECT_EQ(Fields(LoadOver(Sentinel())), Fields(Sentinel()));

        pv::SettingsStore(path_).SaveLanguage("ChineseGB");
        EXPECT_EQ(ReadRaw(bad), bytes);
        const QJsonObject root = ReadObject();
        // The new file holds only the key this save writes; nothing from the damaged content is
        // carried over.
        EXPECT_EQ(root.keys(), QStringList{"LanguageFlag"});
        EXPECT_EQ(Fields(LoadOver(Sentinel())),
                  (std::vector<std::string>{"0", "115200,n,8,1", "COM1", "192.168.1.101", "5003",
                                            "ChineseGB"}));
    }
}

TEST_F(SettingsStoreTest, SaveKeepsOtherKeys) {
    // TYPE holds text here, a wrong kind for Load but still a readable object, so a save keeps the
    // file, overwrites TYPE and keeps every other key.
    WriteRaw(
        R"({"UserNote":"mine","Nested":{"a":[1,2]},"TYPE":"junk","LanguageFlag":"ChineseGB"})");
    const pv::SettingsStore store(path_);
    store.SavePortSettings(Port(1, "5004", "127.0.0.1", "57600,n,8,1", "ttyACM0"));
    QJsonObject root = ReadObject();
    EXPECT_EQ(root.value("UserNote").toString(), "mine");
    EXPECT_EQ(root.value("Nested").toObject().value("a").toArray().size(), 2);
    EXPECT_EQ(root.value("TYPE").toInteger(-1), 1);
    EXPECT_EQ(root.value("LanguageFlag").toString(), "ChineseGB");

    store.SaveLanguage("English");
    root = ReadObject();
    EXPECT_EQ(root.value("UserNote").toString(), "mine");
    EXPECT_EQ(root.value("NetPort").toString(), "5004");
    EXPECT_EQ(root.value("LanguageFlag").toString(), "English");
    // No .bad copy appears, since the file stayed a readable object throughout.
    EXPECT_FALSE(QFileInfo::exists(path_ + ".bad"));
}

// A further window keeps the first window's keys in its own object of the "Windows" list; the
// language and the command list stay the program's. At the end the list keeps the windows
// still open, in order, and goes away with the last of them.
TEST_F(SettingsStoreTest, FurtherWindowsKeepTheirOwnKeysInTheList) {
    // Window 1's values sit at the top level; window 3 is saved before window 2 has stored
    // anything.
    WriteRaw(R"({"TYPE": 0, "ComPortName": "ttyS1", "LanguageFlag": "ChineseGB",
                 "Commands": [], "EnterSends": "LF"})");
    const pv::SettingsStore first(path_);
    // The second argument numbers the window; without it the store acts for the first window and
    // its top-level keys.
    const pv::SettingsStore third(path_, 3);
    third.SavePortSettings(Port(1, "6000", "127.0.0.1", "9600,e,7,2", "ttyUSB0"));
    third.SaveValue("EnterSends", "CRLF");
    third.SaveValue("Commands", QJsonArray{QJsonObject{{"Name", "x"}}});
    third.SaveLanguage("ChineseBIG5");

    QJsonObject root = ReadObject();
    EXPECT_EQ(root.value("ComPortName").toString(), "ttyS1");
    EXPECT_EQ(root.value("EnterSends").toString(), "LF");
    EXPECT_EQ(root.value("LanguageFlag").toString(), "ChineseBIG5");
    EXPECT_EQ(root.value("Commands").toArray().size(), 1);
    QJsonArray list = root.value("Windows").toArray();
    ASSERT_EQ(list.size(), 2);
    // The list starts at window 2, so saving window 3 pads the slot before it with an empty
    // object.
    EXPECT_EQ(list.at(0).toObject(), QJsonObject());  // window 2 stored nothing yet
    const QJsonObject own = list.at(1).toObject();
    EXPECT_EQ(own.value("ComPortName").toString(), "ttyUSB0");
    EXPECT_EQ(own.value("EnterSends").toString(), "CRLF");
    EXPECT_FALSE(own.contains("LanguageFlag"));
    EXPECT_FALSE(own.contains("Commands"));

    StoredSettings s = Sentinel();
    // Load for window 3 takes the port values from its own object and the language from the top
    // level.
    third.Load(s);
    EXPECT_EQ(Fields(s), (std::vector<std::string>{"1", "9600,e,7,2", "ttyUSB0", "127.0.0.1",
                                                   "6000", "ChineseBIG5"}));
    EXPECT_EQ(third.LoadValue("EnterSends").toString(), "CRLF");
    EXPECT_EQ(third.LoadValue("Commands").toArray().size(), 1);
    // FurtherWindowCount is the length of the list, the padding slot included.
    EXPECT_EQ(first.FurtherWindowCount(), 2);

    // A new window takes the first one's own keys, none of the program's.
    const pv::SettingsStore second(path_, 2);
    // WindowValues yields window 1's top-level keys without the program's, and SetWindowValues
    // writes them into window 2's slot.
    second.SetWindowValues(first.WindowValues());
    list = ReadObject().value("Windows").toArray();
    EXPECT_EQ(list.at(0).toObject().value("ComPortName").toString(), "ttyS1");
    EXPECT_EQ(list.at(0).toObject().value("EnterSends").toString(), "LF");
    EXPECT_FALSE(list.at(0).toObject().contains("LanguageFlag"));
    EXPECT_FALSE(list.at(0).toObject().contains("Windows"));

    // Keeping only window 3 moves its object, unchanged, to the front of the list.
    first.KeepWindows({3});
    list = ReadObject().value("Windows").toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).toObject(), own);
    first.KeepWindows({});
    EXPECT_FALSE(ReadObject().contains("Windows"));
    // A second call with nothing to keep leaves the file byte for byte as it was.
    const QByteArray before = ReadRaw(path_);
    first.KeepWindows({});
    EXPECT_EQ(ReadRaw(path_), before);
}

TEST_F(SettingsStoreTest, UnwritableLocationStoresNothing) {
    // A regular file where a directory should be: no one, root included, can create below it.
    const QString blocker = tmp_.path() + "/blocker";
    WriteRaw("plain file", blocker);
    const QString path = blocker + "/TALVEX/Portvane.json";
    // Neither the saves nor Load throw here; they store and load nothing, and the blocking file
    // keeps its content.
    const pv::SettingsStore store(path);
    store.SavePortSettings(Port(1, "1", "127.0.0.1", "9600,n,8,1", "ttyS0"));
    store.SaveLanguage("ChineseGB");
    StoredSettings s = Sentinel();
    store.Load(s);
    EXPECT_EQ(Fields(s), Fields(Sentinel()));
    EXPECT_TRUE(QFileInfo(blocker).isFile());
    EXPECT_EQ(ReadRaw(blocker), "plain file");
}

TEST_F(SettingsStoreTest, ConcurrentWritersNeverTearTheFile) {
    constexpr int kRounds = 150;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};

    // Each port writer saves 150 times with a tag such as w2-37 in all four text fields and TYPE
    // set to its id, so a reader can tell one save's values from a mix of two.
    auto portWriter = [&](int id) {
        const pv::SettingsStore store(path_);
        for (int i = 0; i < kRounds; ++i) {
            const QString tag = QStringLiteral("w%1-%2").arg(id).arg(i);
            store.SavePortSettings(Port(id, tag, tag, tag, tag));
        }
    };
    auto languageWriter = [&] {
        const pv::SettingsStore store(path_);
        for (int i = 0; i < kRounds; ++i) {
            store.SaveLanguage(QStringLiteral("lang-%1").arg(i));
        }
    };
    auto reader = [&] {
        while (!done.load()) {
            QFile file(path_);
            if (!file.open(QIODevice::ReadOnly)) {
                continue;  // not written yet
            }
            const QByteArray bytes = file.readAll();
            ++reads;
            const QJsonDocument doc = QJsonDocument::fromJson(bytes);
            const QJsonObject o = doc.object();
            const QString tag = o.value("NetPort").toString();
            // A read is consistent when the file holds no port values yet, or all four texts equal
            // one tag whose prefix matches TYPE; for tag w2-37, TYPE must be 2.
            const bool portsConsistent =
                !o.contains("TYPE") ||
                (tag.startsWith(QStringLiteral("w%1-").arg(o.value("TYPE").toInteger())) &&
                 o.value("NetIP").toString() == tag && o.value("ComBaudRate").toString() == tag &&
                 o.value("ComPortName").toString() == tag);
            // A read that is not a whole object, including an empty or half-written file, counts
            // as torn.
            if (!doc.isObject() || !portsConsistent) {
                ++torn;
            }
        }
    };

    std::thread r(reader);
    std::thread a(portWriter, 1);
    std::thread b(portWriter, 2);
    std::thread l(languageWriter);
    a.join();
    b.join();
    l.join();
    // The reader is stopped only after all writers finish, so it samples the whole run.
    done = true;
    r.join();

    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
    // Every save read the others' latest values under the lock, so none was lost.
    const QJsonObject root = ReadObject();
    const QString last = root.value("NetPort").toString();
    // Whichever port writer saved last, its final round must be on disk, and the language writer's
    // last value must survive the port saves around it.
    EXPECT_TRUE(last == QStringLiteral("w1-%1").arg(kRounds - 1) ||
                last == QStringLiteral("w2-%1").arg(kRounds - 1))
        << last.toStdString();
    EXPECT_EQ(root.value("LanguageFlag").toString().toStdString(),
              QStringLiteral("lang-%1").arg(kRounds - 1).toStdString());
    EXPECT_FALSE(QFileInfo::exists(path_ + ".bad"));
    // Neither a .bad copy nor a .lock file is left behind after the writers finish.
    EXPECT_FALSE(QFileInfo::exists(path_ + ".lock"));
}

}  // namespace
