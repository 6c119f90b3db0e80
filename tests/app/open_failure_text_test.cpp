/*
 * Tests the text OpenFailureText gives each kind of open failure, mostly by causing it for real.
 * These cases open missing paths, a folder, a plain file, /dev/null, ptys held by another process
 * or a lock file, and refused, malformed and silent TCP endpoints. Failures that cannot be caused
 * here are built by hand as OpenFailure values, and their English text is checked along with
 * samples in languages 1 and 2. The last test drops a thread to the user nobody to reach the group
 * advice, and skips those rows when it cannot.
 */
#include "app/open_failure_text.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lang/captions.h"
#include "links/device_probe.h"
#include "links/net_link.h"
#include "links/serial_link.h"
#include "support/loopback_server.h"
#include "support/port_holder.h"
#include "support/pty_pair.h"

namespace {

// Second lines that several rows share: each expected text is the reason, a newline, then one of
// these.
const QString kNoDeviceHint = QStringLiteral(
    "Check that the adapter is plugged in; the port list shows the ports the system has now.");
const QString kNotSerialHint =
    QStringLiteral("Choose a port from the list, or type a name such as ttyUSB0.");
const QString kHeldHint = QStringLiteral("Close that program, or choose another port.");

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Opens with valid settings so only the path decides the failure, and expects the open to fail.
// lockDirectories defaults to the real ones and can point at a temporary folder instead.
QString SerialReason(const std::string& name, int language = 0,
                     std::vector<std::string> lockDirectories = pv::DefaultLockDirectories()) {
    pv::SerialLink link(std::move(lockDirectories));
    EXPECT_FALSE(link.Open(name, "9600,n,8,1")) << name;
    return pv::OpenFailureText(link.LastOpenFailure(), language);
}

// The 21 s bound is the default; the silent-listener row passes 300 ms, and the expected text
// shows it as "0.3 seconds".
QString NetReason(const std::string& ip, const std::string& port,
                  std::chrono::milliseconds bound = std::chrono::seconds(21)) {
    pv::NetLink link;
    link.SetConnectTimeout(bound);
    EXPECT_FALSE(link.Open(ip, port)) << ip << ":" << port;
    return pv::OpenFailureText(link.LastOpenFailure(), 0);
}

// What the box says when listening on `address`:5003 failed; the holder as the system told it.
QString ListenReason(pv::OpenFailure::Kind kind, const char* address, int holderPid = 0,
                     const char* holderName = "") {
    // Built by hand with the port fixed at 5003; a zero pid and an empty name mean the holder is
    // unknown.
    pv::OpenFailure f;
    f.kind = kind;
    f.address = address;
    f.port = 5003;
    f.holderPid = holderPid;
    f.holderName = holderName;
    return pv::OpenFailureText(f, pv::kEnglish);
}

// Each row makes the failure for real and reads what the box would say below its text.
TEST(OpenFailureText, EachFailureSaysWhy) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string plain = folder + "/plain";
    // A real folder and a one-byte ordinary file, both to be opened as if they were ports.
    std::ofstream(plain) << "x";

    pvtest::PtyPair held;
    // holder.Pid() is the process the held row's message must name.
    pvtest::PortHolder holder(held.SlavePath(), true);
    ASSERT_GT(holder.Pid(), 0);

    pvtest::PtyPair locked;
    QTemporaryDir lockDir;
    // The lock file is named after the last part of the slave path, so /dev/pts/3 gives LCK..3. It
    // holds getppid(), a process that stays alive while the test runs.
    const std::string lockName = locked.SlavePath().substr(locked.SlavePath().rfind('/') + 1);
    std::ofstream(lockDir.filePath(Q("LCK.." + lockName)).toStdString()) << getppid() << "\n";

    // The silent listener serves the no-answer row, and the refusing port serves the refused row.
    pvtest::SilentListener silent;
    const std::string refusing = std::to_string(pvtest::RefusingPort());

    struct Row {
        const char* label;
        std::function<QString()> reason;
        QString expected;
    };
    const Row rows[] = {
        {"missing path", [] { return SerialReason("/dev/portvane-missing"); },
         "There is no device /dev/portvane-missing.\n" + kNoDeviceHint},
        {"COM name shows the path it meant", [] { return SerialReason("COM99"); },
         "There is no device /dev/ttyS98.\n" + kNoDeviceHint},
        {"directory", [&] { return SerialReason(folder); },
         Q(folder) + " is a folder, not a serial port.\n" + kNotSerialHint},
        {"plain file", [&] { return SerialReason(plain); },
         Q(plain) + " is an ordinary file, not a serial port.\n" + kNotSerialHint},
        {"/dev/null", [] { return SerialReason("/dev/null"); },
         "/dev/null is not a serial port.\n" + kNotSerialHint},
        {"held by another opener", [&] { return SerialReason(held.SlavePath()); },
         QStringLiteral("%1 is in use by %2 (process %3).\n")
                 .arg(Q(held.SlavePath()), Q(pv::ProcessName(holder.Pid())))
                 .arg(holder.Pid()) +
             kHeldHint},
        {"lock file of a live process",
         [&] { return SerialReason(locked.SlavePath(), 0, {lockDir.path().toStdString()}); },
         QStringLiteral("%1 is in use by %2 (process %3).\n")
                 .arg(Q(locked.SlavePath()), Q(pv::ProcessName(getppid())))
                 .arg(getppid()) +
             kHeldHint},
        {"refused port", [&] { return NetReason("127.0.0.1", refusing); },
         Q("127.0.0.1:" + refusing) +
             " refused the connection: nothing is listening on that port.\n"
             "Check the port number, and that the server on the device is running."},
        {"unreadable address", [] { return NetReason("999.1.1.1", "5003"); },
         "\"999.1.1.1\" is not an IPv4 address.\n"
         "Type four numbers from 0 to 255 separated by dots, such as 192.168.1.101."},
        {"no answer within the bound",
         [&] { return NetReason("127.0.0.1", silent.PortText(), std::chrono::milliseconds(300)); },
         Q("127.0.0.1:" + silent.PortText()) +
             " did not answer within 0.3 seconds.\n"
             "Check the address, and that the device is switched on and connected."},
        {"listening port taken by a program",
         [] { return ListenReason(pv::OpenFailure::Kind::AddressInUse, "0.0.0.0", 4711, "nc"); },
         "0.0.0.0:5003 is in use by nc (process 4711).\n"
         "Close that program, or choose another port."},
        {"address of another machine",
         [] { return ListenReason(pv::OpenFailure::Kind::NotLocal, "192.0.2.1"); },
         "192.0.2.1 is not an address of this computer, so nothing can listen on it.\n"
         "Type an address of this computer, or 0.0.0.0 to listen on all of them."},
    };
    // SCOPED_TRACE adds the row's label to any failure reported inside the loop.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.reason(), row.expected);
    }
}

// A text that cannot be read names the wrong part as typed, then the form with its values.
TEST(OpenFailureText, UnreadableSettingsAndPortsSayWhichPart) {
    const QString settingsHint = QStringLiteral(
        "Type the line settings as rate,parity,data,stop, such as 115200,n,8,1: a rate the "
        "driver accepts; parity n (none), e (even), o (odd), m (mark) or s (space); 5 to 8 data "
        "bits; 1, 1.5 or 2 stop bits.");
    pvtest::PtyPair pty;
    // Each bad settings text is paired with the first line it must produce; an empty text has its
    // own message.
    const std::pair<const char*, QString> settings[] = {
        {"4800,x,8,1", "The parity \"x\" is not one of n, e, o, m, s."},
        {"4800,n,9,1", "The data bits \"9\" are not one of 5, 6, 7, 8."},
        {"4800,n,8,3", "The stop bits \"3\" are not one of 1, 1.5, 2."},
        {"abc", "The line settings \"abc\" are not four parts separated by commas."},
        {"fast,n,8,1", "The rate \"fast\" is not a whole number above 0."},
        {"", "No line settings were given."},
    };
    for (const auto& [text, reason] : settings) {
        pv::SerialLink link;
        EXPECT_FALSE(link.Open(pty.SlavePath(), text));
        // Every settings failure ends with the same hint after a newline.
        EXPECT_EQ(pv::OpenFailureText(link.LastOpenFailure(), 0), reason + "\n" + settingsHint);
    }
    // An out-of-range number, letters, and digits followed by letters all give the same message.
    for (const char* port : {"70000", "abc", "5003abc"}) {
        EXPECT_EQ(NetReason("127.0.0.1", port),
                  QStringLiteral("\"%1\" is not a TCP port.\n"
                                 "Type a whole number from 1 to 65535, such as 5003, with digits "
                                 "only.")
                      .arg(port));
    }
    // The other languages name the same part and give the same form.
    pv::SerialLink link;
    EXPECT_FALSE(link.Open(pty.SlavePath(), "4800,x,8,1"));
    // One failed open is read in two languages; the hint comes from the table for each language.
    EXPECT_EQ(pv::OpenFailureText(link.LastOpenFailure(), 1),
              QString::fromUtf16(u"校验位“x”不是 n、e、o、m、s 之一。\n") +
                  pv::LanguageTexts().strHintSettings[1]);
    EXPECT_EQ(pv::OpenFailureText(link.LastOpenFailure(), 2),
              QString::fromUtf16(u"同位檢查「x」不是 n、e、o、m、s 之一。\n") +
                  pv::LanguageTexts().strHintSettings[2]);
}

TEST(OpenFailureText, OneReasonInEachLanguage) {
    const std::string missing = "/dev/portvane-missing";
    EXPECT_EQ(SerialReason(missing, 0),
              "There is no device /dev/portvane-missing.\n" + kNoDeviceHint);
    EXPECT_EQ(SerialReason(missing, 1),
              QString::fromUtf16(u"设备 /dev/portvane-missing 不存在。\n"
                                 u"请检查适配器是否已插好；端口列表显示的是系统当前的端口。"));
    EXPECT_EQ(SerialReason(missing, 2),
              QString::fromUtf16(u"裝置 /dev/portvane-missing 不存在。\n"
                                 u"請確認轉接器已插好；連接埠清單列出的是系統目前的連接埠。"));
    // A successful open leaves nothing to say.
    pvtest::PtyPair pty;
    pv::SerialLink link;
    ASSERT_TRUE(link.Open(pty.SlavePath(), "9600,n,8,1"));
    // After a successful open, the failure text is empty.
    EXPECT_EQ(pv::OpenFailureText(link.LastOpenFailure(), 1), "");
}

// A device server's failure names the server and what it was asked for, as typed.
TEST(OpenFailureText, DeviceServerSaysWhatItRefused) {
    using Kind = pv::OpenFailure::Kind;
    using Remote = pv::OpenFailure::Remote;
    // The hint begins with a newline and is shared by every case.
    const QString hint = QStringLiteral(
        "\nCheck that the server offers RFC 2217 on this port and that its serial port allows "
        "these settings.");
    const struct {
        Kind kind;
        Remote remote;
        const char* value;
        QString expected;
    } cases[] = {
        {Kind::ServerRefused, Remote::Binary, "",
         "The device server at 10.0.0.9:4001 refused binary transmission." + hint},
        {Kind::ServerRefused, Remote::Rate, "250000",
         "The device server at 10.0.0.9:4001 refused the line speed 250000." + hint},
        {Kind::ServerRefused, Remote::StopBits, "1.5",
         "The device server at 10.0.0.9:4001 refused 1.5 stop bits." + hint},
        {Kind::ServerRefused, Remote::Flow, "",
         "The device server at 10.0.0.9:4001 refused flow control None." + hint},
        {Kind::ServerNoAnswer, Remote::ComPort, "",
         "The device server at 10.0.0.9:4001 did not answer the request for serial port control "
         "(RFC 2217) within 1 seconds." +
             hint},
        {Kind::ServerClosed, Remote::None, "",
         "The device server at 10.0.0.9:4001 closed the connection while the port was being "
         "set up." +
             hint},
    };
    // Each case gets the same address, port and wait, so only the kind, the refused part and its
    // value differ; a 1000 ms wait reads "1 seconds".
    for (const auto& c : cases) {
        pv::OpenFailure f;
        f.kind = c.kind;
        f.remote = c.remote;
        f.remoteValue = c.value;
        f.address = "10.0.0.9";
        f.port = 4001;
        f.waitedMs = 1000;
        EXPECT_EQ(pv::OpenFailureText(f, 0), c.expected);
        // Language 1 must have every placeholder filled, leaving no '%' behind.
        EXPECT_FALSE(pv::OpenFailureText(f, 1).contains(QLatin1Char('%')));
    }
    pv::OpenFailure parity;
    parity.kind = Kind::ServerRefused;
    parity.remote = Remote::Parity;
    parity.remoteValue = "e";
    parity.address = "10.0.0.9";
    parity.port = 4001;
    EXPECT_TRUE(pv::OpenFailureText(parity, 1).startsWith(
        QString::fromUtf16(u"设备服务器 10.0.0.9:4001 拒绝了校验位 e。")));
}

// Failures a test cannot make for real here: another user's holder, no route, a bare errno.
TEST(OpenFailureText, WhatTheSystemDidNotSayIsNotMadeUp) {
    using Kind = pv::OpenFailure::Kind;
    // Both a path and an address are set, so each kind shows which one its text uses: Held uses
    // the path, and the network kinds use the address.
    auto failure = [](Kind kind) {
        pv::OpenFailure f;
        f.kind = kind;
        f.path = "/dev/ttyUSB0";
        f.address = "10.0.0.9";
        f.port = 502;
        return f;
    };
    // With no pid the holder is "another program"; with a pid but no name, only the process number
    // is given.
    pv::OpenFailure unknownHolder = failure(Kind::Held);
    pv::OpenFailure namelessHolder = failure(Kind::Held);
    namelessHolder.holderPid = 4321;
    pv::OpenFailure netError = failure(Kind::System);
    // With the path cleared, a System failure names address:port and appends the system's text for
    // the errno.
    netError.path.clear();
    netError.error = EACCES;
    EXPECT_EQ(pv::OpenFailureText(unknownHolder, 0),
              "/dev/ttyUSB0 is in use by another program.\n" + kHeldHint);
    EXPECT_EQ(pv::OpenFailureText(namelessHolder, 0),
              "/dev/ttyUSB0 is in use by process 4321.\n" + kHeldHint);
    const QString network =
        QStringLiteral("\nCheck the network cable and this computer's network settings.");
    EXPECT_EQ(pv::OpenFailureText(failure(Kind::HostUnreachable), 0),
              "There is no route to the host 10.0.0.9." + network);
    EXPECT_EQ(pv::OpenFailureText(failure(Kind::NetworkDown), 0),
              "The network is down, or has no route to 10.0.0.9." + network);
    EXPECT_EQ(pv::OpenFailureText(netError, 0),
              "10.0.0.9:502 could not be opened. The system reported: " + qt_error_string(EACCES));
}

// Runs `body` on a thread of its own whose credentials are dropped to `uid`/`gid` with no
// supplementary groups. The raw system calls change that thread alone (the C library's
// wrappers would change the whole test process), and with them it loses root's right to
// open anything. False when the drop failed.
bool RunAs(uid_t uid, gid_t gid, const std::function<void()>& body) {
    bool dropped = false;
    // dropped is written on the worker and read only after join(), so the two threads never touch
    // it at once.
    std::thread worker([&] {
        // The groups and the gid go first, because once the uid is dropped the thread may no
        // longer change them.
        dropped = syscall(SYS_setgroups, 0, nullptr) == 0 &&
                  syscall(SYS_setresgid, gid, gid, gid) == 0 &&
                  syscall(SYS_setresuid, uid, uid, uid) == 0;
        if (dropped) {
            body();
        }
    });
    worker.join();
    return dropped;
}

TEST(OpenFailureText, ADeviceTheUserMayNotOpen) {
    if (geteuid() != 0) {
        // Without root the refusal itself can still be had: take one's own access away.
        pvtest::PtyPair pty;
        // Mode 0 leaves even the owner without access, so the plain refusal text can be checked
        // without root.
        ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0), 0);
        EXPECT_EQ(SerialReason(pty.SlavePath()),
                  QStringLiteral("You are not allowed to open %1.").arg(Q(pty.SlavePath())));
        // The skip ends the test here, after the non-root check has run.
        GTEST_SKIP() << "the group cases need root, to give a device to another owner and group "
                        "and then open it as the user nobody";
    }
    const passwd* nobody = getpwnam("nobody");
    const group* dialout = getgrnam("dialout");
    if (nobody == nullptr || dialout == nullptr) {
        GTEST_SKIP() << "needs the user nobody and the group dialout";
    }
    const uid_t nobodyUid = nobody->pw_uid;
    const gid_t nobodyGid = nobody->pw_gid;
    const gid_t dialoutGid = dialout->gr_gid;
    const gid_t otherGid = 1;  // daemon: neither dialout nor nobody's own group

    struct Row {
        const char* label;
        gid_t deviceGroup;
        mode_t mode;
        gid_t runAsGroup;
        QString expected;  // %1 is the device path
    };
    // The rows cover four cases: the device's group may write and nobody is not in it, so the text
    // suggests joining; the group is nobody's own but the thread runs with gid 1, so the text says
    // to log in again; mode 0640 leaves the group no write access, so no group is named; and
    // owner-only access gives the plain refusal.
    const Row rows[] = {
        {"group grants access: join it", dialoutGid, 0660, nobodyGid,
         "You are not allowed to open %1: it belongs to the group dialout, and you are not in "
         "it.\nTo join it, run this command, then log out and log in again:\n"
         "sudo usermod -aG dialout $USER"},
        {"listed in the group, but not this session", nobodyGid, 0660, otherGid,
         QStringLiteral("You are not allowed to open %1: it belongs to the group %2, which you "
                        "joined after this session started.\nLog out and log in again to use "
                        "the new group.")
             .arg(QStringLiteral("%1"), QString::fromLocal8Bit(getgrgid(nobodyGid)->gr_name))},
        {"the group cannot write it: no group to name", dialoutGid, 0640, nobodyGid,
         "You are not allowed to open %1."},
        {"owner only", 0, 0600, nobodyGid, "You are not allowed to open %1."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        pvtest::PtyPair pty;
        const std::string path = pty.SlavePath();
        // As root, the test gives the fresh pty to root and to the row's group, then sets the
        // row's mode.
        ASSERT_EQ(chown(path.c_str(), 0, row.deviceGroup), 0);
        ASSERT_EQ(chmod(path.c_str(), row.mode), 0);
        QString reason;
        bool opened = true;
        // The open and the text are both done inside the thread, since only that thread runs with
        // the dropped credentials.
        if (!RunAs(nobodyUid, row.runAsGroup, [&] {
                pv::SerialLink link;
                opened = link.Open(path, "9600,n,8,1");
                reason = pv::OpenFailureText(link.LastOpenFailure(), 0);
            })) {
            // A failed drop skips the rest of the rows rather than testing as root.
            GTEST_SKIP() << "root here may not change a thread's user (no CAP_SETUID)";
        }
        EXPECT_FALSE(opened);
        // The path fills %1 in the row's text.
        EXPECT_EQ(reason, row.expected.arg(Q(path)));
    }
}

}  // namespace
