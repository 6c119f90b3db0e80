#include "packets_case.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "bench_settings.h"
#include "bench_time.h"
#include "child_process.h"
#include "host_load.h"
#include "key_line.h"
#include "links/fd_io.h"
#include "shell/tfrmmodule.h"
#include "support/fd_read.h"
#include "support/pty_pair.h"

namespace pvbench {

namespace {

constexpr int kDefaultPackets = 4000;
constexpr int64_t kStepNs = 25'000'000;
constexpr int kGapMs = 10;
// Packets written at least this long after the one before are the ones that must be cut
// exactly: well clear of the gap, whatever the machine's scheduling did to the writes.
constexpr int64_t kApartNs = 20'000'000;
// The window asks once every this many packets it received.
constexpr int kAskEvery = 20;
// The far end answers after a delay drawn from this range, so that its answer is a packet of
// its own; the next packet follows the answer by a step.
constexpr int64_t kAnswerMinNs = 20'000'000;
constexpr int64_t kAnswerMaxNs = 45'000'000;
// An answer the window timed on another packet, or not at all, counts this far off.
constexpr double kUntimedMs = 1e6;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "portvane_bench: serial-packets: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

int Packets() {
    const char* env = std::getenv("PORTVANE_BENCH_PACKETS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : kDefaultPackets;
}

int64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// One packet as the far end wrote it, by its own clock.
struct Written {
    int64_t atNs = 0;        // just before the write
    int64_t requestNs = -1;  // for an answer: when the request it answers was read
    uint32_t length = 0;
};

bool Send(int fd, const void* data, size_t size) {
    return pv::WriteAll(fd, static_cast<const uint8_t*>(data), size, false) == size;
}

// The far end: writes `packets` packets a step apart and answers each request (a byte 13 from
// the window) with a packet of its own after a delay, until the packets are all out; then
// sends back what it wrote, each packet's time, and the bytes.
[[noreturn]] void FarEnd(int fd, int packets, int controlFd, int resultFd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    char go = 0;
    pollfd start{controlFd, POLLIN, 0};
    if (::poll(&start, 1, 600000) <= 0 || ::read(controlFd, &go, 1) != 1) {
        ::_exit(3);
    }
    std::mt19937 random(39);
    std::uniform_int_distribution<uint32_t> length(4, 64);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int64_t> delay(kAnswerMinNs, kAnswerMaxNs);
    std::vector<Written> written;
    std::vector<uint8_t> stream;
    int64_t nextNs = NowNs();
    int64_t answerNs = -1;  // an answer due then; -1 for none
    int64_t requestNs = -1;
    int sent = 0;
    auto write = [&](int64_t askedNs) {
        uint8_t packet[64];
        const uint32_t n = length(random);
        for (uint32_t i = 0; i < n; ++i) {
            packet[i] = static_cast<uint8_t>(byte(random));
        }
        const int64_t at = NowNs();
        if (!Send(fd, packet, n)) {
            ::_exit(5);
        }
        written.push_back({at, askedNs, n});
        stream.insert(stream.end(), packet, packet + n);
    };
    while (sent < packets || answerNs >= 0) {
        const int64_t due = answerNs >= 0 ? answerNs : nextNs;
        const int64_t wait = std::max<int64_t>(0, due - NowNs());
        const timespec ts{static_cast<time_t>(wait / 1'000'000'000), wait % 1'000'000'000};
        pollfd p{fd, POLLIN, 0};
        const int ready = ::ppoll(&p, 1, &ts, nullptr);
        if (ready > 0 && (p.revents & POLLIN)) {
            const int64_t at = NowNs();
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // One request at a time: the window asks again only long after an answer.
            if (n > 0 && std::memchr(buf, '\r', static_cast<size_t>(n)) && answerNs < 0) {
                requestNs = at;
                answerNs = at + delay(random);
                nextNs = std::max(nextNs, answerNs + kStepNs);
            }
            continue;
        }
        if (NowNs() < due) {
            continue;
        }
        if (answerNs >= 0) {
            write(requestNs);
            answerNs = -1;
        } else {
            write(-1);
            ++sent;
            nextNs += kStepNs;
        }
    }
    const uint64_t count = written.size();
    const uint64_t bytes = stream.size();
    const bool ok = Send(resultFd, &count, sizeof count) &&
                    Send(resultFd, written.data(), count * sizeof(Written)) &&
                    Send(resultFd, &bytes, sizeof bytes) && Send(resultFd, stream.data(), bytes);
    ::_exit(ok ? 0 : 4);
}

// What the far end wrote, read back from its pipe.
struct FarRecord {
    std::vector<Written> packets;
    std::vector<uint8_t> stream;
};

std::optional<FarRecord> ReadRecord(int fd) {
    using namespace std::chrono_literals;
    FarRecord r;
    uint64_t count = 0;
    std::vector<unsigned char> got = pvtest::ReadExactlyFrom(fd, sizeof count, 10s);
    if (got.size() != sizeof count) {
        return std::nullopt;
    }
    std::memcpy(&count, got.data(), sizeof count);
    got = pvtest::ReadExactlyFrom(fd, count * sizeof(Written), 10s);
    if (got.size() != count * sizeof(Written)) {
        return std::nullopt;
    }
    r.packets.resize(count);
    std::memcpy(r.packets.data(), got.data(), got.size());
    uint64_t bytes = 0;
    got = pvtest::ReadExactlyFrom(fd, sizeof bytes, 10s);
    if (got.size() != sizeof bytes) {
        return std::nullopt;
    }
    std::memcpy(&bytes, got.data(), sizeof bytes);
    got = pvtest::ReadExactlyFrom(fd, bytes, 10s);
    if (got.size() != bytes) {
        return std::nullopt;
    }
    r.stream.assign(got.begin(), got.end());
    return r;
}

// A packet as the window cut it: where it begins in the stream, its length, its answer time.
struct Cut {
    uint64_t offset = 0;
    uint64_t length = 0;
    int64_t answerUs = -1;
};

}  // namespace

int RunPacketsCase(int argc, char** argv) {
    const int packets = Packets();
    ::alarm(static_cast<unsigned>(packets * 0.05 + 180));
    char configDir[] = "/tmp/portvane-bench-XXXXXX";
    if (!::mkdtemp(configDir)) {
        Fail("mkdtemp failed");
    }
    ::setenv("XDG_RUNTIME_DIR", configDir, 0);
    // Packets cut by the gap alone, from the start.
    if (!WriteSettings(configDir, QJsonObject{{QStringLiteral("PacketGapMs"), kGapMs}})) {
        Fail("the settings could not be written");
    }
    pvtest::PtyPair pty;
    const int master = pty.MasterFd();
    ChildProcess far(
        [master, packets](int control, int result) { FarEnd(master, packets, control, result); });

    std::optional<FarRecord> record;
    std::vector<Cut> cuts;
    std::vector<uint8_t> got;
    uint64_t received = 0;
    {
        QApplication app(argc, argv);
        pv::TfrmModule w([] { return QStringList{}; }, SettingsPath(configDir));
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) {
            Fail("the window was never exposed");
        }
        if (!w.Recv.PacketMode()) {
            Fail("the window is not in packet mode");
        }
        w.pcPort->setCurrentWidget(w.tsCom);
        w.cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
        QTest::mouseClick(w.btnOpen, Qt::LeftButton);
        if (!w.Session.IsOpen()) {
            Fail("the window did not open the port");
        }
        // The request: the hex line "52 0D", sent with its button as a user does, once the
        // poll that brought a packet's end is over.
        w.edSendHex->setText(QStringLiteral("52 0D"));
        int unasked = 0;
        QObject::connect(
            &w.Session, &pv::SessionEngine::packetEnded, &w,
            [&](const QByteArray& bytes, qint64, qint64 answerUs) {
                cuts.push_back({received, static_cast<uint64_t>(bytes.size()), answerUs});
                received += static_cast<uint64_t>(bytes.size());
                got.insert(got.end(), bytes.begin(), bytes.end());
                if (answerUs < 0 && ++unasked == kAskEvery) {
                    unasked = 0;
                    QTimer::singleShot(0, w.btnSendHex, &QPushButton::click);
                }
            });
        RunFor(std::chrono::seconds(1));
        const char go = 1;
        if (!Send(far.Control(), &go, 1)) {
            Fail("the far end is gone");
        }
        // The far end reports once it has written everything.
        const auto bound = Clock::now() + std::chrono::seconds(packets / 20 + 120);
        for (;;) {
            pollfd p{far.Result(), POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                break;
            }
            if (Clock::now() > bound) {
                Fail("the far end never reported");
            }
            RunFor(std::chrono::milliseconds(50));
        }
        record = ReadRecord(far.Result());
        if (!record) {
            Fail("the far end's record was cut short");
        }
        // The last packet ends once its gap has passed.
        const auto drainBy = Clock::now() + std::chrono::seconds(5);
        while (received < record->stream.size() && Clock::now() < drainBy) {
            RunFor(std::chrono::milliseconds(20));
        }
        QTest::mouseClick(w.btnOpen, Qt::LeftButton);  // close the port
    }
    far.Kill();
    QDir(QString::fromLocal8Bit(configDir)).removeRecursively();

    // Where the window's packets begin, and their answer times.
    std::set<uint64_t> starts;
    std::vector<std::pair<uint64_t, int64_t>> answers;  // (offset, answer µs) by offset
    for (const Cut& c : cuts) {
        starts.insert(c.offset);
        answers.emplace_back(c.offset, c.answerUs);
    }
    starts.insert(received);
    int apart = 0;
    int exact = 0;
    std::vector<double> answerErrMs;
    int untimed = 0;
    uint64_t offset = 0;
    const std::vector<Written>& wrote = record->packets;
    for (size_t i = 0; i < wrote.size(); ++i) {
        const uint64_t end = offset + wrote[i].length;
        // Cut exactly: the window's packets begin here and right after, none in between.
        const auto next = starts.upper_bound(offset);
        const bool isExact = starts.count(offset) && next != starts.end() && *next == end;
        if (i > 0 && wrote[i].atNs - wrote[i - 1].atNs >= kApartNs) {
            ++apart;
            exact += isExact;
        }
        if (wrote[i].requestNs >= 0) {
            const double farMs = static_cast<double>(wrote[i].atNs - wrote[i].requestNs) / 1e6;
            const auto found = std::lower_bound(answers.begin(), answers.end(),
                                                std::make_pair(offset, int64_t{-1}));
            if (found != answers.end() && found->first == offset && found->second >= 0) {
                answerErrMs.push_back(std::fabs(static_cast<double>(found->second) / 1e3 - farMs));
            } else {
                answerErrMs.push_back(kUntimedMs);
                ++untimed;
            }
        }
        offset = end;
    }

    KeyLine line;
    line.Add("case", "%s", "serial-packets");
    line.Add("packets_written", "%zu", wrote.size());
    line.Add("packets_apart", "%d", apart);
    line.Add("packets_exact", "%.2f", apart > 0 ? 100.0 * exact / apart : NAN);
    line.Add("packets_cut", "%zu", cuts.size());
    line.Add("answers", "%zu", answerErrMs.size());
    line.Add("answers_untimed", "%d", untimed);
    line.Add("answer_err_p50_ms", "%.2f", Percentile(answerErrMs, 0.50));
    line.Add("answer_err_p99_ms", "%.2f", Percentile(answerErrMs, 0.99));
    line.Add("written", "%zu", record->stream.size());
    line.Add("discarded", "%lld",
             static_cast<long long>(record->stream.size()) - static_cast<long long>(received));
    // Every byte in its place: the packets joined are the stream written.
    line.Add("in_order", "%s", got == record->stream ? "yes" : "no");
    line.Add("host_wake_us", "%.1f", HostWakeUs());
    line.Print();
    return 0;
}

}  // namespace pvbench
