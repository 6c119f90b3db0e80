/*
 * Exercises the serial link against a pseudo-terminal pair: device names map to paths, anything
 * that is not a tty fails to open, the rate is set at open and put back at close (custom rates
 * included), and unreadable settings leave the port untouched. It also covers low latency
 * requested through an injected modem control, exclusive opens, lock files, polls capped per call,
 * blocking writes and a far end that hangs up. The SerialLinkPty fixture sets the slave to 19200
 * before each test, so every restore is checked against a known rate. Its lock files live in a
 * private temporary folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "links/custom_rate.h"
#include "links/serial_link.h"
#include "support/fake_modem.h"
#include "support/fd_read.h"
#include "support/pty_pair.h"

namespace {

namespace fs = std::filesystem;

// Makes a unique folder under the system temp path and deletes it, with everything inside, when
// destroyed. Removal uses the error_code overload, so a failure there is swallowed rather than
// thrown from the destructor.
class TempDir {
  public:
    TempDir() {
        // mkdtemp rewrites the six X's in place, so the template must sit in a mutable buffer and
        // the chosen name is read back from it.
        std::string tmpl = (fs::temp_directory_path() / "pv-serial-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name, const std::string& content) const {
        std::string p = path_ + "/" + name;
        // The ofstream is a temporary, so it is flushed and closed at the end of this statement:
        // the file holds its content by the time the path is returned, and empty content leaves an
        // empty file.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

  private:
    std::string path_;
};

// Bounded wait for a condition; false if it never held.
bool WaitFor(const std::function<bool()>& cond,
             std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is checked before any sleep, so one that already holds returns at once. After
    // the deadline, a failed check returns false without another sleep; otherwise it retries every
    // millisecond.
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether the tty refuses further opens (TIOCEXCL), read through any descriptor on it.
bool Exclusive(int fd) {
    // The EXPECT records a failing ioctl; in that case flag keeps its -1, which reads as
    // exclusive.
    int flag = -1;
    EXPECT_EQ(ioctl(fd, TIOCGEXCL, &flag), 0);
    return flag != 0;
}

// COMn maps to ttyS(n-1) in the given folder, so COM1 gives ttyS0 and COM12 gives ttyS11, unless a
// file named COMn is there, as COM3 is here. COM0, lower case, a bare COM, trailing letters and a
// sign all pass through as plain names in the folder, and any name with a slash is kept as given.
TEST(DevicePath, FollowsTheNamingRules) {
    TempDir dev;
    dev.File("COM3", "");
    const std::string d = dev.Path();
    struct Case {
        std::string name;
        std::string want;
    };
    const Case cases[] = {
        {"ttyUSB0", d + "/ttyUSB0"}, {"COM1", d + "/ttyS0"},
        {"COM12", d + "/ttyS11"},    {"COM3", d + "/COM3"},
        {"COM0", d + "/COM0"},       {"com1", d + "/com1"},
        {"COM", d + "/COM"},         {"COM1a", d + "/COM1a"},
        {"COM-1", d + "/COM-1"},     {"/dev/ttyACM0", "/dev/ttyACM0"},
        {"./port", "./port"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pv::DevicePathIn(d, c.name), c.want) << c.name;
    }
    EXPECT_EQ(pv::DevicePathFor("ttyS4"), "/dev/ttyS4");
    EXPECT_EQ(pv::DevicePathFor("/tmp/x/y"), "/tmp/x/y");
}

TEST(SerialLinkOpen, FailsOnWhatIsNoTty) {
    TempDir dir;
    // A missing path, a directory, a regular file and /dev/null, which is a device but no tty,
    // must each be refused.
    const std::string paths[] = {dir.Path() + "/missing", dir.Path(), dir.File("plain", "x"),
                                 "/dev/null"};
    for (const auto& p : paths) {
        pv::SerialLink link;
        EXPECT_FALSE(link.Open(p, "9600,n,8,1")) << p;
        EXPECT_FALSE(link.IsOpen()) << p;
    }
}

class SerialLinkPty : public ::testing::Test {
  protected:
    // A known starting rate that no case opens with, so a restore at close is observable.
    void SetUp() override { SetSpeed(B19200); }
    void TearDown() override { link_.Close(); }

    // A link that looks for lock files in the test's own folder only, out of the way of the
    // machine's real lock directories.
    pv::SerialLink NewLink() { return pv::SerialLink(std::vector<std::string>{lockDir_.Path()}); }

    // These work on the fixture's own slave descriptor, which sees the same terminal settings the
    // link changes through its own.
    void SetSpeed(speed_t speed) {
        termios t{};
        ASSERT_EQ(tcgetattr(pty_.SlaveFd(), &t), 0);
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        ASSERT_EQ(tcsetattr(pty_.SlaveFd(), TCSANOW, &t), 0);
    }
    speed_t Speed() {
        termios t{};
        EXPECT_EQ(tcgetattr(pty_.SlaveFd(), &t), 0);
        return cfgetospeed(&t);
    }
    std::string LockName() const {
        const std::string& p = pty_.SlavePath();
        // For example /dev/pts/5 gives LCK..5.
        return "LCK.." + p.substr(p.rfind('/') + 1);
    }

    TempDir lockDir_;
    pvtest::PtyPair pty_;
    // Members start in declaration order, so lockDir_ exists before NewLink reads its path here.
    pv::SerialLink link_ = NewLink();
};

TEST_F(SerialLinkPty, OpenSetsTheRateAndCloseRestoresIt) {
    struct Case {
        const char* settings;
        speed_t want;
    };
    // Each rate differs from 19200, so a close that failed to restore would show.
    const Case cases[] = {{"115200,n,8,1", B115200}, {"9600,e,7,2", B9600}, {"4800,o,8,1", B4800}};
    for (const auto& c : cases) {
        ASSERT_TRUE(link_.Open(pty_.SlavePath(), c.settings)) << c.settings;
        EXPECT_EQ(Speed(), c.want) << c.settings;
        link_.Close();
        EXPECT_FALSE(link_.IsOpen());
        EXPECT_EQ(Speed(), speed_t(B19200)) << c.settings;
    }
}

TEST_F(SerialLinkPty, CustomRatesAreSetAndRestored) {
    ASSERT_TRUE(link_.Open(pty_.SlavePath(), "250000,n,8,1"));
    // 250000 has no B constant, so the rate is read back directly rather than through cfgetospeed.
    EXPECT_EQ(pv::ReadRate(pty_.SlaveFd()), 250000u);
    link_.Close();
    EXPECT_EQ(Speed(), speed_t(B19200));
    EXPECT_EQ(pv::ReadRate(pty_.SlaveFd()), 19200u);

    // A port found at a rate with no termios constant gets that rate back.
    ASSERT_TRUE(pv::SetCustomRate(pty_.SlaveFd(), 31250));
    ASSERT_TRUE(link_.Open(pty_.SlavePath(), "9600,n,8,1"));
    EXPECT_EQ(Speed(), speed_t(B9600));
    link_.Close();
    // The close restores 31250 even though the open replaced it with a standard rate.
    EXPECT_EQ(pv::ReadRate(pty_.SlaveFd()), 31250u);
}

// A text that cannot be read leaves the port untouched: not opened, not locked, its rate kept.
TEST_F(SerialLinkPty, UnreadableSettingsRefuseTheOpen) {
    using Part = pv::LineSettingsFault::Part;
    // The rate 4800 differs from the fixture's 19200, so even a partly applied open would show in
    // the speed check below.
    const std::pair<const char*, Part> cases[] = {
        {"", Part::Empty},
        {"abc", Part::Form},
        {"4800,x,8,1", Part::Parity},
        {"4800,n,9,1", Part::DataBits},
        {"4800,n,8,3", Part::StopBits},
    };
    for (const auto& [settings, part] : cases) {
        EXPECT_FALSE(link_.Open(pty_.SlavePath(), settings)) << settings;
        EXPECT_FALSE(link_.IsOpen());
        EXPECT_EQ(link_.LastOpenFailure().kind, pv::OpenFailure::Kind::BadSettings) << settings;
        EXPECT_EQ(link_.LastOpenFailure().settings.part, part) << settings;
        EXPECT_EQ(link_.LastOpenFailure().path, pty_.SlavePath());
        EXPECT_EQ(Speed(), speed_t(B19200)) << settings;
    }
    // Nothing was left holding the port.
    pv::SerialLink other = NewLink();
    // Succeeds only if the refused opens left no lock file and no exclusive flag behind.
    EXPECT_TRUE(other.Open(pty_.SlavePath(), "4800,n,8,1"));
}

// A pty's driver has no low latency to give: the port opens all the same and says so.
TEST_F(SerialLinkPty, LowLatencyRefusedByAPtyStillOpens) {
    ASSERT_TRUE(link_.Open(pty_.SlavePath(), "9600,n,8,1"));
    EXPECT_TRUE(link_.LowLatencyRefused());
    link_.Close();
    // Close clears the flag, so it describes only the current open.
    EXPECT_FALSE(link_.LowLatencyRefused());
}

TEST_F(SerialLinkPty, LowLatencyIsAskedAtOpenAndPutBackAtClose) {
    struct Case {
        const char* driver;
        int found;
        bool refuses;
        int whileOpen;
        bool refused;
    };
    // found is the driver's setting before the open, and -1 means the fake gives no answer;
    // refuses makes it ignore a change. whileOpen is what it holds during the open, and refused is
    // what the link reports. After Close, found is back: in the first case 0 becomes 1 while open,
    // then returns to 0.
    const Case cases[] = {
        {"off, turned on", 0, false, 1, false},
        {"already on", 1, false, 1, false},
        {"off, will not change", 0, true, 0, true},
        {"silent", -1, false, -1, true},
    };
    for (const auto& c : cases) {
        pvtest::FakeModem fake;
        fake.SetDriverLatency(c.found, c.refuses);
        link_.SetModemControl(&fake);
        ASSERT_TRUE(link_.Open(pty_.SlavePath(), "9600,n,8,1")) << c.driver;
        EXPECT_EQ(fake.LowLatency(0), c.whileOpen) << c.driver;
        EXPECT_EQ(link_.LowLatencyRefused(), c.refused) << c.driver;
        link_.Close();
        EXPECT_EQ(fake.LowLatency(0), c.found) << c.driver;
    }
    // Each fake ends with its loop body, so the system control is installed before TearDown closes
    // link_.
    link_.SetModemControl(&pv::SystemModemControl());
}

TEST_F(SerialLinkPty, SecondOpenerIsRefusedUntilClose) {
    ASSERT_TRUE(link_.Open(pty_.SlavePath(), "9600,n,8,1"));
    // The link marks the tty exclusive, and the flag is read through the fixture's separate
    // descriptor.
    EXPECT_TRUE(Exclusive(pty_.SlaveFd()));
    pv::SerialLink second = NewLink();
    EXPECT_FALSE(second.Open(pty_.SlavePath(), "9600,n,8,1"));
    EXPECT_FALSE(second.IsOpen());
    // The refused opener must not have disturbed the holder.
    pty_.Write("ok");
    // The holder still receives both bytes after the second opener was turned away.
    ASSERT_TRUE(WaitFor([&] { return pvtest::BytesWaiting(link_.Fd()) == 2; }));
    link_.Close();
    EXPECT_FALSE(Exclusive(pty_.SlaveFd()));
    EXPECT_TRUE(second.Open(pty_.SlavePath(), "9600,n,8,1"));
}

TEST_F(SerialLinkPty, LockFilesOfLiveProcessesRefuse) {
    // A child that exits at once and is reaped supplies a pid whose process is gone.
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);

    // The parent of the test process is a live process other than this one. Its pid refuses the
    // open in decimal, padded with spaces, or as four raw bytes. A dead pid, this process's own
    // pid, text that is not a pid and an empty file do not.
    const int32_t parent = getppid();
    // Raw bytes of the pid in host byte order, the binary form of a lock file.
    std::string binaryParent(reinterpret_cast<const char*>(&parent), sizeof parent);
    struct Case {
        std::string content;
        bool refuses;
    };
    const Case cases[] = {
        {std::to_string(parent) + "\n", true},
        {"     " + std::to_string(parent) + "\n", true},
        {binaryParent, true},
        {std::to_string(dead) + "\n", false},
        {std::to_string(getpid()) + "\n", false},
        {"not a pid\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        lockDir_.File(LockName(), c.content);
        EXPECT_EQ(link_.Open(pty_.SlavePath(), "9600,n,8,1"), !c.refuses) << c.content;
        // Also called after refused opens; each case overwrites the same lock file.
        link_.Close();
    }

    // Every lock directory is searched.
    TempDir other;
    // The lock sits only in the second of the two folders, so refusing it proves the search goes
    // past the first.
    pv::SerialLink searching(std::vector<std::string>{other.Path(), lockDir_.Path()});
    lockDir_.File(LockName(), std::to_string(parent));
    EXPECT_FALSE(searching.Open(pty_.SlavePath(), "9600,n,8,1"));
}

// Whatever piles up between two polls, each poll takes at most 1023 bytes and the rest stays
// queued: the polls together hand over every byte, in order. A pty holds about 20 KB, so the
// larger streams are written while the polls take them, each poll finding a full backlog.
TEST_F(SerialLinkPty, PollsTakeAtMost1023BytesAndLeaveTheRestQueued) {
    ASSERT_TRUE(link_.Open(pty_.SlavePath(), "115200,n,8,1"));
    uint8_t buf[pv::kPollBufferSize];
    // Nothing has been written yet, so the first poll returns zero.
    EXPECT_EQ(link_.Poll(buf), 0u);

    // Exactly the cap, one byte over it, several chunks, and far more than the pty can hold.
    for (size_t size : {1023u, 1024u, 5000u, 60000u}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> sent(size);
        for (size_t i = 0; i < sent.size(); ++i) {
            // The pattern does not repeat every 256 bytes, so a dropped, repeated or reordered
            // chunk changes the comparison.
            sent[i] = static_cast<unsigned char>(i * 7 + i / 256);
        }
        pvtest::BackgroundWrite writer(pty_, sent);
        // The pty cannot queue more than kPtyCountedMax, so the wait asks for a backlog no larger
        // than that before polling starts.
        const int backlog = static_cast<int>(std::min<size_t>(size, pvtest::kPtyCountedMax));
        ASSERT_TRUE(WaitFor([&] { return pvtest::BytesWaiting(link_.Fd()) >= backlog; }));

        std::vector<unsigned char> got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < size && std::chrono::steady_clock::now() < deadline) {
            const size_t n = link_.Poll(buf);
            EXPECT_LE(n, pv::kSerialPollMax);
            if (n == 0) {
                // An empty poll waits for more to arrive instead of spinning.
                WaitFor([&] { return pvtest::BytesWaiting(link_.Fd()) > 0; });
            }
            got.insert(got.end(), buf, buf + n);
        }
        EXPECT_TRUE(writer.Join());
        EXPECT_EQ(got, sent);
        // Every byte was handed over, and none remains queued.
        EXPECT_EQ(link_.Poll(buf), 0u);
    }
}

TEST_F(SerialLinkPty, WriteSendsEveryByteInOrder) {
    uint8_t early[] = {'a', 'b', 'c'};
    link_.Write(early, sizeof early);  // closed: goes nowhere
    ASSERT_TRUE(link_.Open(pty_.SlavePath(), "115200,n,8,1"));

    std::vector<uint8_t> all(256);
    for (size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    link_.Write(all.data(), all.size());
    // Reading exactly 256 bytes and matching them also proves that the bytes written while closed
    // never arrived ahead of them.
    EXPECT_EQ(pty_.ReadExactly(all.size()), std::vector<unsigned char>(all.begin(), all.end()));

    // Far more than the tty buffers hold: the write has to wait for the far end to drain.
    std::vector<uint8_t> big(100 * 1024);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<uint8_t>(i * 31 + i / 251);
    }
    std::vector<unsigned char> received;
    // The reader starts first because the write only returns once the far end has drained it.
    std::thread reader([&] { received = pty_.ReadExactly(big.size()); });
    link_.Write(big.data(), big.size());
    reader.join();
    EXPECT_EQ(received, std::vector<unsigned char>(big.begin(), big.end()));

    link_.Close();
    link_.Close();  // harmless twice
    // Closed again, so these bytes are dropped; after the reopen only Z may arrive.
    link_.Write(early, sizeof early);
    ASSERT_TRUE(link_.Open(pty_.SlavePath(), "115200,n,8,1"));
    uint8_t mark = 'Z';
    link_.Write(&mark, 1);
    EXPECT_EQ(pty_.ReadExactly(1), std::vector<unsigned char>{'Z'});
}

TEST_F(SerialLinkPty, VanishedDeviceGivesNothingAndStillCloses) {
    ASSERT_TRUE(link_.Open(pty_.SlavePath(), "9600,n,8,1"));
    pty_.Write("gone");
    ASSERT_TRUE(WaitFor([&] { return pvtest::BytesWaiting(link_.Fd()) == 4; }));
    // Closing the master hangs up the slave side the link holds.
    pty_.CloseMaster();
    uint8_t buf[pv::kPollBufferSize];
    size_t total = 0;
    // Many polls give the link time to notice the hang-up while draining what had queued.
    for (int i = 0; i < 200; ++i) {
        total += link_.Poll(buf);
    }
    EXPECT_LE(total, 4u);  // what had arrived before may still be handed over, nothing else
    EXPECT_TRUE(link_.HungUp());
    uint8_t byte = 1;
    link_.Write(&byte, 1);
    link_.Close();
    EXPECT_FALSE(link_.IsOpen());
    // Close clears the hang-up state, and a closed link polls zero bytes.
    EXPECT_FALSE(link_.HungUp());
    EXPECT_EQ(link_.Poll(buf), 0u);
}

}  // namespace
