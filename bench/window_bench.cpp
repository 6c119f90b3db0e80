// Benchmark of the real window: one case per process, each printing one line of key=value
// pairs. Run it through scripts/bench, which builds it and provides a display.
//
//   portvane_bench [CASE...]   runs the named cases (all when none is named), one child
//                              process each, one after the other
//   PORTVANE_BENCH_SECONDS     length of the stream (default 30; the long case 300)
//   PORTVANE_BENCH_STEP_MS     how often the serial cases write a piece (default 2; the long
//                              case 10; serial-slow-lines always writes a line every 200)

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_settings.h"
#include "bench_time.h"
#include "far_listener.h"
#include "feed.h"
#include "file_send_case.h"
#include "host_load.h"
#include "key_line.h"
#include "packets_case.h"
#include "shell/net_mode_menu.h"
#include "shell/recv_view.h"
#include "shell/send_tools.h"
#include "shell/tfrmmodule.h"
#include "support/loopback_server.h"
#include "support/memory.h"
#include "support/pty_pair.h"
#include "support/ser2net.h"
#include "view_meter.h"
#include "windows_case.h"

namespace {

using pvbench::Clock;
using pvbench::CpuSeconds;
using pvbench::HostStealMs;
using pvbench::HostWakeUs;
using pvbench::Percentile;
using pvbench::RunFor;
using pvbench::Seconds;
using pvbench::ThreadCpuMs;

enum class Stream { Text, Binary, SlowLines };

// What the window opens, and what the feeder at the far end does.
enum class Wire {
    Pty,          // a serial port: the feeder writes into a pty
    FarListens,   // a TCP client: the feeder listens and floods the window's connection
    FarConnects,  // a TCP server: the feeder connects to the window and floods
    Datagrams,    // UDP: the feeder sends datagrams to the window's local port
};

bool Flooded(Wire wire) {
    return wire == Wire::FarListens || wire == Wire::FarConnects;
}

struct BenchCase {
    const char* name;
    Wire wire;
    Stream stream;
    uint32_t rate;  // bytes per second; 0 for the flood
    // The long case: its own length and step, and CPU printed per 10-second window, so that a
    // cost that comes and goes over minutes shows.
    bool longRun = false;
    bool log = false;  // a raw log open for the whole stream
    // Settings file keys and values the window starts with (none: the defaults); a
    // TextEncoding also makes the stream UTF-8 Chinese text lines.
    const char* encoding = nullptr;
    const char* timestamps = nullptr;
    // The Send menu's Repeat sends a frame ending in byte 13 this often during the stream; the
    // far end times each arrival by its own clock.
    int repeatMs = 0;
    // A case with a run of its own instead of a stream.
    int (*run)(int argc, char** argv) = nullptr;
    // The pty is reached through ser2net on 127.0.0.1, as a device server's port.
    bool deviceServer = false;
};

int RunHostPtyCase(int argc, char** argv);

const BenchCase kCases[] = {
    {"serial-text-11520", Wire::Pty, Stream::Text, 11520},
    {"serial-text-92160", Wire::Pty, Stream::Text, 92160},
    {"serial-binary-11520", Wire::Pty, Stream::Binary, 11520},
    {"serial-binary-92160", Wire::Pty, Stream::Binary, 92160},
    {"serial-binary-92160-log", Wire::Pty, Stream::Binary, 92160, false, true},
    {"tcp-flood", Wire::FarListens, Stream::Text, 0},
    // The window listens on 127.0.0.1; one client floods it.
    {"tcp-server-flood", Wire::FarConnects, Stream::Text, 0},
    {"serial-binary-92160-long", Wire::Pty, Stream::Binary, 92160, true},
    {"serial-utf8-92160", Wire::Pty, Stream::Text, 92160, false, false, "UTF-8", "Time"},
    {"serial-repeat-92160", Wire::Pty, Stream::Text, 92160, false, false, nullptr, nullptr, 10},
    {"serial-file-1mb", Wire::Pty, Stream::Text, 0, false, false, nullptr, nullptr, 0,
     pvbench::RunFileSendCase},
    // A line a person can read as it comes: 60 characters and CR LF every 200 ms.
    {"serial-slow-lines", Wire::Pty, Stream::SlowLines, pvbench::kSlowLineBytes * 5},
    // Four windows of one program, each on a pty of its own at this rate.
    {"serial-4-windows", Wire::Pty, Stream::Text, 92160, false, false, nullptr, nullptr, 0,
     pvbench::RunFourWindowsCase},
    // The binary stream through ser2net: every byte value, 255 escaped on the way.
    {"rfc2217-92160", Wire::Pty, Stream::Binary, 92160, false, false, nullptr, nullptr, 0, nullptr,
     true},
    // Packets cut by a 10 ms gap, and the answer times of requests, on both clocks.
    {"serial-packets", Wire::Pty, Stream::Binary, 0, false, false, nullptr, nullptr, 0,
     pvbench::RunPacketsCase},
    // Random bytes in datagrams of 184 bytes every 2 ms, each checked whole and in order.
    {"udp-92160", Wire::Datagrams, Stream::Binary, pvbench::Feeder::kDatagramBytes * 500},
    // No window: the machine's own cost of the serial cases' wake-ups, to set beside them.
    {"host-pty-reader", Wire::Pty, Stream::Text, 0, false, false, nullptr, nullptr, 0,
     RunHostPtyCase},
};

constexpr double kLongSeconds = 300;
constexpr const char* kLongStepMs = "10";
constexpr const char* kSlowLineStepMs = "200";
// A catch-up gap counts when bytes came within this time after the catch-up that opened it:
// the view then had bytes waiting for most of the gap.
constexpr double kFedWithinMs = 50;
constexpr int kCpuWindowMs = 10000;

// How much of the end of the stream both views must show for a case to count as complete:
// well inside the 100 lines a view keeps, in either view and either kind of stream.
constexpr size_t kTailBytes = 1500;

double StreamSeconds(const BenchCase& bc) {
    const double fallback = bc.longRun ? kLongSeconds : 30.0;
    const char* env = std::getenv("PORTVANE_BENCH_SECONDS");
    double s = env ? std::atof(env) : fallback;
    return s > 0 ? s : fallback;
}

// Times the window's thread went to sleep and was woken again.
long ThreadWakes() {
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

// Runs the event loop until `done` holds (checked every 20 ms) or `limit` passed.
bool RunUntil(const std::function<bool()>& done, Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The value below which `share` of the weight lies; v holds (value, weight) pairs.
double WeightedPercentile(std::vector<std::pair<double, uint64_t>> v, double share) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    uint64_t total = 0;
    for (const auto& [value, weight] : v) {
        total += weight;
    }
    uint64_t seen = 0;
    for (const auto& [value, weight] : v) {
        seen += weight;
        if (static_cast<double>(seen) >= share * static_cast<double>(total)) {
            return value;
        }
    }
    return v.back().first;
}

// Calls `onPaint` as a watched widget starts to paint.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            onPaint_();
        }
        return false;
    }

  private:
    std::function<void()> onPaint_;
};

// Replaces the text of a field the way a user does: select all, type.
void TypeInto(QLineEdit* edit, const QString& text) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

void ClickTab(QTabWidget* tabs, QWidget* page) {
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->tabRect(tabs->indexOf(page)).center());
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "portvane_bench: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

// Reads and counts what is left on a socket until its peer's orderly close or `limit`.
uint64_t ReadToEnd(int fd, Clock::duration limit) {
    uint64_t total = 0;
    const auto end = Clock::now() + limit;
    char buf[65536];
    while (fd >= 0 && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            break;
        }
        if (n > 0) {
            total += static_cast<uint64_t>(n);
        }
    }
    return total;
}

// The far end of the line, made before the QApplication so the feeder can be forked cleanly.
struct FarEnd {
    std::unique_ptr<pvtest::PtyPair> pty;  // serial
    int socket = -1;                       // the feeder's: listening (TCP) or sending (UDP)
    uint16_t port = 0;                     // where `socket` is bound
    uint16_t windowPort = 0;               // where the window listens or takes datagrams
};

// A socket of `type` bound to 127.0.0.1 at a port the system picks; its port in `port`.
int BindLoopback(int type, uint16_t* port) {
    try {
        return pvtest::BindLoopback(*port, type);
    } catch (const std::exception&) {
        Fail("cannot bind on 127.0.0.1");
    }
}

// A port of 127.0.0.1 free now, for the window to open.
uint16_t FreePort(int type) {
    uint16_t port = 0;
    ::close(BindLoopback(type, &port));
    return port;
}

FarEnd MakeFarEnd(Wire wire) {
    FarEnd f;
    switch (wire) {
        case Wire::FarListens:
            f.socket = BindLoopback(SOCK_STREAM, &f.port);
            if (::listen(f.socket, 1) != 0) {
                Fail("cannot listen on 127.0.0.1");
            }
            return f;
        case Wire::FarConnects:
            f.windowPort = FreePort(SOCK_STREAM);
            return f;
        case Wire::Datagrams:
            f.socket = BindLoopback(SOCK_DGRAM, &f.port);
            f.windowPort = FreePort(SOCK_DGRAM);
            return f;
        case Wire::Pty:
            break;
    }
    try {
        f.pty = std::make_unique<pvtest::PtyPair>();
    } catch (const std::exception&) {
        Fail("openpty failed");
    }
    return f;
}

pvbench::Feeder::Mode FeederMode(Wire wire) {
    switch (wire) {
        case Wire::FarListens:
            return pvbench::Feeder::Mode::Flood;
        case Wire::FarConnects:
            return pvbench::Feeder::Mode::ConnectFlood;
        case Wire::Datagrams:
            return pvbench::Feeder::Mode::Datagrams;
        case Wire::Pty:
            break;
    }
    return pvbench::Feeder::Mode::Paced;
}

// A bare reader of a pty in place of the window, fed by the serial cases' writer. Where its cost
// per wake-up or its longest gap moves from one run to the next, the window's figures move with
// it.
int RunHostPtyCase(int, char**) {
    const double seconds = StreamSeconds(BenchCase{});
    ::alarm(static_cast<unsigned>(seconds * 2 + 60));
    int master = -1;
    int slave = -1;
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        Fail("openpty failed");
    }
    pvbench::Feeder feeder(pvbench::Feeder::Mode::Paced, master, pvbench::TextBlock(), 92160,
                           seconds);
    feeder.Start();
    int wakes = 0;
    int longGaps = 0;
    double gapMaxMs = 0;
    double gapMaxRunMs = 0;
    Clock::time_point lastWake{};
    double lastRunMs = 0;
    const double runMs0 = pvbench::ThreadCpuMs();
    pollfd fd{slave, POLLIN, 0};
    char buffer[4096];
    // The writer's last piece is followed by silence: the reader stops there.
    while (::poll(&fd, 1, 100) > 0 && ::read(slave, buffer, sizeof buffer) > 0) {
        const auto now = Clock::now();
        const double runMs = pvbench::ThreadCpuMs();
        if (wakes > 0) {
            const double gapMs = Seconds(now - lastWake) * 1e3;
            if (gapMs > gapMaxMs) {
                gapMaxMs = gapMs;
                gapMaxRunMs = runMs - lastRunMs;
            }
            longGaps += gapMs > 10;
        }
        lastWake = now;
        lastRunMs = runMs;
        ++wakes;
    }
    const double usPerWake = wakes > 0 ? (pvbench::ThreadCpuMs() - runMs0) / wakes * 1000 : 0;
    feeder.Stop();
    ::close(slave);
    ::close(master);
    pvbench::KeyLine line;
    line.Add("case", "%s", "host-pty-reader");
    line.Add("wakes", "%d", wakes);
    line.Add("us_per_wake", "%.1f", usPerWake);
    line.Add("gap_max_ms", "%.1f", gapMaxMs);
    line.Add("gap_max_run_ms", "%.1f", gapMaxRunMs);
    line.Add("gaps_over_10ms", "%d", longGaps);
    line.Add("host_wake_us", "%.1f", HostWakeUs());
    line.Print();
    return wakes > 0 ? 0 : 1;
}

int RunCase(const BenchCase& bc, int argc, char** argv) {
    const double seconds = StreamSeconds(bc);
    if (bc.longRun) {
        ::setenv("PORTVANE_BENCH_STEP_MS", kLongStepMs, 0);  // read by the feeder
    }
    if (bc.stream == Stream::SlowLines) {
        ::setenv("PORTVANE_BENCH_STEP_MS", kSlowLineStepMs, 1);  // a whole line each step
    }
    // Stops by itself whatever happens; the feeder dies with us.
    ::alarm(static_cast<unsigned>(seconds * 2 + 120));

    // Never read or write the user's settings.
    char configDir[] = "/tmp/portvane-bench-XXXXXX";
    if (!::mkdtemp(configDir)) {
        Fail("mkdtemp failed");
    }
    ::setenv("XDG_RUNTIME_DIR", configDir, 0);

    FarEnd far = MakeFarEnd(bc.wire);
    std::unique_ptr<pvtest::Ser2net> deviceServer;
    if (bc.deviceServer) {
        deviceServer = std::make_unique<pvtest::Ser2net>(far.pty->SlavePath());
        if (!deviceServer->Why().empty()) {
            Fail(deviceServer->Why().c_str());
        }
    }
    const std::vector<uint8_t> block = bc.stream == Stream::Binary      ? pvbench::BinaryBlock()
                                       : bc.stream == Stream::SlowLines ? pvbench::SlowLineBlock()
                                       : bc.encoding                    ? pvbench::Utf8TextBlock()
                                                                        : pvbench::TextBlock();
    if (bc.encoding || bc.timestamps) {
        QJsonObject settings;
        if (bc.encoding) {
            settings.insert(QStringLiteral("TextEncoding"), QString::fromLatin1(bc.encoding));
        }
        if (bc.timestamps) {
            settings.insert(QStringLiteral("Timestamps"), QString::fromLatin1(bc.timestamps));
        }
        if (!pvbench::WriteSettings(configDir, settings)) {
            Fail("the settings could not be written");
        }
    }
    pvbench::Feeder feeder(FeederMode(bc.wire), far.pty ? far.pty->MasterFd() : far.socket, block,
                           bc.rate, seconds, far.windowPort);
    if (far.socket >= 0) {
        ::close(far.socket);  // the feeder holds it
        far.socket = -1;
    }
    std::unique_ptr<pvbench::FarListener> listener;
    if (bc.repeatMs > 0) {
        listener = std::make_unique<pvbench::FarListener>(far.pty->MasterFd());
    }

    {
        QApplication app(argc, argv);
        pv::TfrmModule w([] { return QStringList{}; }, pvbench::SettingsPath(configDir));
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) {
            Fail("the window was never exposed");
        }

        // Open the port as a user does.
        if (bc.wire == Wire::FarConnects) {
            w.netMode->tcpServer->trigger();
        } else if (bc.wire == Wire::Datagrams) {
            w.netMode->udp->trigger();
            w.netMode->askLocalPort = [&](const QString&) {
                return std::optional<QString>(QString::number(far.windowPort));
            };
            w.netMode->udpLocalPort->trigger();
        }
        if (bc.wire != Wire::Pty) {
            ClickTab(w.pcPort, w.tsNet);
            TypeInto(w.edIP, QStringLiteral("127.0.0.1"));
            TypeInto(w.edPort,
                     QString::number(bc.wire == Wire::FarConnects ? far.windowPort : far.port));
        } else {
            ClickTab(w.pcPort, w.tsCom);
            TypeInto(w.cmbPort->lineEdit(),
                     QString::fromStdString(deviceServer ? deviceServer->PortName()
                                                         : far.pty->SlavePath()));
        }
        QTest::mouseClick(w.btnOpen, Qt::LeftButton);
        // A connect, even on 127.0.0.1, may end after the click returns.
        if (deviceServer || bc.wire == Wire::FarListens) {
            RunUntil([&] { return w.PortOpened() == 1; }, std::chrono::seconds(10));
        }
        if (w.OpenTag() != 1 || w.PortOpened() != 1) {
            Fail("the window did not open the port");
        }
        // The feeder connects as soon as the window listens; the idle phase starts with it in.
        if (bc.wire == Wire::FarConnects &&
            !RunUntil([&] { return w.Session.CurrentLink()->State().clients == 1; },
                      std::chrono::seconds(10))) {
            Fail("the feeder never connected");
        }
        // Each poll of a UDP link takes one datagram: it must be a whole one, the next in turn.
        uint64_t datagrams = 0;
        uint64_t datagramBytes = 0;
        bool datagramsWhole = true;
        if (bc.wire == Wire::Datagrams) {
            QObject::connect(
                &w.Session, &pv::SessionEngine::received, &w, [&](const QByteArray& bytes) {
                    ++datagrams;
                    datagramsWhole =
                        datagramsWhole && bytes.size() == pvbench::Feeder::kDatagramBytes;
                    for (int i = 0; datagramsWhole && i < bytes.size(); ++i) {
                        datagramsWhole = static_cast<uint8_t>(bytes[i]) ==
                                         block[(datagramBytes + i) % block.size()];
                    }
                    datagramBytes += static_cast<uint64_t>(bytes.size());
                });
        }

        // A raw log, started from the File menu as a user does; the dialog answers at once.
        const QString logPath = QString::fromLocal8Bit(configDir) + QStringLiteral("/log.bin");
        if (bc.log) {
            w.SetLogDialog(
                [&](QWidget*, const pv::LogDialogRequest&, const pv::LogChoiceDone& done) {
                    done({logPath, pv::LogFormat::Raw});
                });
            w.mnuLogToFile->trigger();
            if (!w.PortLog.IsOn()) {
                Fail("the log did not start");
            }
        }
        // The repeat's frame: the hex line "52 0D", chosen in its dialog as a user does.
        if (listener) {
            TypeInto(w.edSendHex, QStringLiteral("52 0D"));
            w.sendTools->askRepeat = [&](const pv::SendTools::RepeatChoice&) {
                return pv::SendTools::RepeatChoice{true, true, bc.repeatMs, 0};
            };
        }

        // Time every poll: the gate now runs our slot, which runs the engine's.
        if (!QObject::disconnect(w.PortPoll, &pv::PollGate::tick, &w.Session,
                                 &pv::SessionEngine::Tick)) {
            Fail("the poll is not wired to the engine's tick");
        }
        bool streaming = false;
        bool polling = true;
        // Latency: from the poll that took a byte to the first paint of both views showing it.
        // A view holds what the model had shown when the view last caught up.
        struct Arrival {
            Clock::time_point at;
            uint64_t shownAfter;
            uint64_t bytes;
        };
        std::deque<Arrival> arrivals;
        std::vector<std::pair<double, uint64_t>> latencyMs;  // (latency, bytes)
        uint64_t committed[2] = {0, 0};
        long paints = 0;  // of both views' text areas, while streaming
        uint64_t painted[2] = {0, 0};
        std::vector<std::unique_ptr<PaintWatch>> paintWatches;
        pv::RecvView* views[2] = {w.moRecv, w.moRecvHex};
        // The longest time between two catch-ups of a view while bytes kept coming: counted
        // when bytes came soon after the first of the two, so the view had them waiting.
        Clock::time_point caughtUpAt[2] = {};
        bool fed[2] = {false, false};
        double catchUpGapMaxMs = 0;
        for (int v = 0; v < 2; ++v) {
            QObject::connect(views[v], &pv::RecvView::caughtUp, &w, [&, v] {
                committed[v] = w.Recv.BytesShown;
                const auto now = Clock::now();
                if (streaming && fed[v]) {
                    catchUpGapMaxMs = std::max(catchUpGapMaxMs, Seconds(now - caughtUpAt[v]) * 1e3);
                }
                caughtUpAt[v] = now;
                fed[v] = false;
            });
            paintWatches.push_back(std::make_unique<PaintWatch>([&, v] {
                painted[v] = committed[v];
                paints += streaming;
                const uint64_t both = std::min(painted[0], painted[1]);
                const auto now = Clock::now();
                while (!arrivals.empty() && arrivals.front().shownAfter <= both) {
                    latencyMs.emplace_back(Seconds(now - arrivals.front().at) * 1e3,
                                           arrivals.front().bytes);
                    arrivals.pop_front();
                }
            }));
            views[v]->viewport()->installEventFilter(paintWatches.back().get());
        }
        std::vector<double> tickUs;
        tickUs.reserve(static_cast<size_t>(seconds * 2000));
        // Gaps between polls longer than this leave more than one poll can take (1023 bytes)
        // waiting at 921600 baud.
        constexpr double kLongGapMs = 10;
        int longGaps = 0;
        double maxGapMs = 0;
        // How long the window's thread ran during the longest gap: far less than the gap means
        // the machine did not let it run, not that it was busy.
        double maxGapRunMs = 0;
        Clock::time_point lastTick{};
        double lastTickRunMs = 0;
        QObject::connect(w.PortPoll, &pv::PollGate::tick, &w, [&] {
            if (!polling) {
                return;
            }
            const auto t0 = Clock::now();
            const double runMs = ThreadCpuMs();
            if (streaming && lastTick != Clock::time_point{}) {
                const double gapMs = Seconds(t0 - lastTick) * 1e3;
                if (gapMs > maxGapMs) {
                    maxGapMs = gapMs;
                    maxGapRunMs = runMs - lastTickRunMs;
                }
                longGaps += gapMs > kLongGapMs;
            }
            lastTick = t0;
            lastTickRunMs = runMs;
            const uint64_t before = w.Recv.BytesShown;
            w.tmrPortTimer();
            if (streaming) {
                tickUs.push_back(Seconds(Clock::now() - t0) * 1e6);
                if (w.Recv.BytesShown > before) {
                    arrivals.push_back({t0, w.Recv.BytesShown, w.Recv.BytesShown - before});
                    for (int v = 0; v < 2; ++v) {
                        fed[v] = fed[v] || (caughtUpAt[v] != Clock::time_point{} &&
                                            Seconds(t0 - caughtUpAt[v]) * 1e3 <= kFedWithinMs);
                    }
                }
            }
        });
        const bool timeOfDay = bc.timestamps && std::strcmp(bc.timestamps, "Time") == 0;
        pvbench::ViewMeter text(w.moRecv, pvbench::ViewMeter::Text, w.Recv.Encoding(), timeOfDay);
        pvbench::ViewMeter hex(w.moRecvHex, pvbench::ViewMeter::Hex, pv::TextEncoding::Bytes,
                               timeOfDay);

        // Idle: the port open, nothing arriving.
        RunFor(std::chrono::seconds(1));
        const double idleSeconds = std::min(10.0, seconds);
        const double idleCpu0 = CpuSeconds();
        const auto idle0 = Clock::now();
        RunFor(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(idleSeconds)));
        const double idleCpuPct = (CpuSeconds() - idleCpu0) / Seconds(Clock::now() - idle0) * 100;
        const double hostWakeUs = HostWakeUs();

        // Stream.
        const double rssStartAt = std::min(5.0, seconds / 6);
        double rssStart = 0;
        double rssPeak = 0;
        QElapsedTimer sinceStart;
        // CPU per window of the stream: a cost that comes and goes shows as a spread.
        std::vector<double> windowCpuPct;
        double windowCpu0 = 0;
        QTimer windows;
        QObject::connect(&windows, &QTimer::timeout, [&] {
            const double cpuNow = CpuSeconds();
            windowCpuPct.push_back((cpuNow - windowCpu0) / (kCpuWindowMs / 1000.0) * 100);
            windowCpu0 = cpuNow;
        });
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            if (sinceStart.elapsed() < rssStartAt * 1000) {
                return;
            }
            const double rss = static_cast<double>(pvtest::RssKiB()) / 1024.0;
            if (rssStart == 0) {
                rssStart = rss;
            }
            rssPeak = std::max(rssPeak, rss);
        });
        // Bytes handed to the display step, which puts every one into both views; the end of
        // both views is read back afterwards to check they really show the stream.
        auto shown = [&] { return w.Recv.BytesShown; };
        const uint64_t shown0 = shown();
        const double cpu0 = CpuSeconds();
        const long wakes0 = ThreadWakes();
        const double steal0 = HostStealMs();
        const auto t0 = Clock::now();
        lastTick = {};  // gaps count from the first poll of the stream, not from the idle phase
        streaming = true;
        feeder.Start();
        if (listener) {
            listener->Start();
            w.sendTools->mnuRepeat->trigger();
            if (!w.sendTools->mnuRepeat->isChecked()) {
                Fail("the repeat did not start");
            }
        }
        sinceStart.start();
        sampler.start(100);
        windowCpu0 = cpu0;
        windows.start(kCpuWindowMs);
        RunFor(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
        streaming = false;
        std::vector<int64_t> repeatArrivals;
        if (listener) {
            w.sendTools->mnuRepeat->trigger();  // stops it
            repeatArrivals = listener->Stop();
        }
        sampler.stop();
        windows.stop();
        const double wall = Seconds(Clock::now() - t0);
        const double cpu = CpuSeconds() - cpu0;
        const long wakes = ThreadWakes() - wakes0;
        const double steal = HostStealMs() - steal0;
        const uint64_t shownWhileStreaming = shown() - shown0;

        // The feeder stops on its own clock; then let the window take what is still on the way.
        if (!RunUntil([&] { return feeder.Written().has_value(); }, std::chrono::seconds(20))) {
            Fail("the feeder never reported");
        }
        const uint64_t written = *feeder.Written();
        uint64_t last = shown();
        auto lastChange = Clock::now();
        RunUntil(
            [&] {
                const uint64_t now = shown();
                if (now != last) {
                    last = now;
                    lastChange = Clock::now();
                }
                return shown() >= written || Clock::now() - lastChange > std::chrono::seconds(2);
            },
            // A flood into a client leaves megabytes in the socket buffers; a slow window need
            // not eat them, since they are counted below. A server's client cannot be read here.
            bc.wire == Wire::FarListens ? std::chrono::seconds(5) : std::chrono::seconds(30));
        w.PortPoll->Stop();
        polling = false;

        // The log must hold exactly the bytes shown, in order: the whole stream when nothing was
        // thrown away, and in any case as many bytes as were shown, ending with the stream's end.
        uint64_t logged = 0;
        bool logComplete = false;
        pv::SessionLog::WriterStats logStats;
        if (bc.log) {
            logStats = w.PortLog.Stats();
            w.mnuLogToFile->trigger();
            if (w.PortLog.IsOn()) {
                Fail("the log did not stop");
            }
            std::ifstream file(logPath.toStdString(), std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                             std::istreambuf_iterator<char>());
            logged = bytes.size();
            const std::vector<uint8_t> tail = pvbench::StreamTail(block, written, kTailBytes);
            logComplete = logged == shown() && logged >= tail.size() &&
                          std::equal(tail.begin(), tail.end(), bytes.end() - tail.size());
            for (size_t i = 0; logComplete && logged == written && i < bytes.size(); ++i) {
                logComplete = bytes[i] == block[i % block.size()];
            }
        }

        // TCP loses nothing: what the window has not taken yet is still queued. Count it by
        // reading the socket to the end (the peer has closed in order).
        uint64_t queued = 0;
        if (bc.wire == Wire::FarListens) {
            queued = ReadToEnd(w.Session.CurrentLink()->Fd(), std::chrono::seconds(30));
        }

        // Serial: the views must end with the last bytes written. TCP: with the bytes shown
        // so far, since the rest may still be queued.
        const uint64_t streamEnd = bc.wire == Wire::FarListens ? shown() : written;
        w.moRecv->Flush();
        w.moRecvHex->Flush();
        const std::vector<uint8_t> tail = pvbench::StreamTail(block, streamEnd, kTailBytes);
        const size_t textMatch = text.MatchingTail(tail);
        const size_t hexMatch = hex.MatchingTail(tail);
        const bool complete = textMatch == tail.size() && hexMatch == tail.size();
        if (!complete) {
            std::fprintf(stderr,
                         "portvane_bench: %s: of the last %zu bytes sent, the text view ends "
                         "with %zu, the hex view with %zu\n",
                         bc.name, tail.size(), textMatch, hexMatch);
        }
        const double mb = static_cast<double>(shownWhileStreaming) / 1e6;

        pvbench::KeyLine line;
        line.Add("case", "%s", bc.name);
        line.Add("written", "%llu", static_cast<unsigned long long>(written));
        line.Add("shown_text", "%llu", static_cast<unsigned long long>(shown()));
        line.Add("shown_hex", "%llu", static_cast<unsigned long long>(shown()));
        line.Add("discarded", "%lld",
                 static_cast<long long>(written) - static_cast<long long>(shown() + queued));
        line.Add("ticks_per_s", "%.0f", static_cast<double>(tickUs.size()) / wall);
        line.Add("wakes_per_s", "%.0f", static_cast<double>(wakes) / wall);
        line.Add("tick_p50_us", "%.0f", Percentile(tickUs, 0.50));
        line.Add("tick_p99_us", "%.0f", Percentile(tickUs, 0.99));
        line.Add("gap_max_ms", "%.1f", maxGapMs);
        line.Add("gap_max_run_ms", "%.1f", maxGapRunMs);
        line.Add("gaps_over_10ms", "%d", longGaps);
        line.Add("latency_p99_ms", "%.1f", WeightedPercentile(latencyMs, 0.99));
        line.Add("paints_per_s", "%.0f", static_cast<double>(paints) / wall);
        line.Add("catch_up_gap_max_ms", "%.1f", catchUpGapMaxMs);
        line.Add("cpu_s_per_mb", "%.3f", mb > 0 ? cpu / mb : NAN);
        line.Add("stream_cpu_pct", "%.1f", cpu / wall * 100);
        line.Add("idle_cpu_pct", "%.2f", idleCpuPct);
        line.Add("rss_start_mb", "%.1f", rssStart);
        line.Add("rss_peak_mb", "%.1f", rssPeak);
        if (bc.encoding) {
            line.Add("utf8_shown", "%s",
                     w.Recv.Encoding() == pv::TextEncoding::Utf8 ? "yes" : "no");
        }
        if (timeOfDay) {
            // The views really carry time prefixes: the meter above left them out.
            const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
            const bool shown = stamped.match(w.moRecv->toPlainText()).hasMatch() &&
                               stamped.match(w.moRecvHex->toPlainText()).hasMatch();
            line.Add("timestamps_shown", "%s", shown ? "yes" : "no");
        }
        if (Flooded(bc.wire)) {
            line.Add("shown_mb_per_s", "%.3f", mb / wall);
            line.Add("queued", "%llu", static_cast<unsigned long long>(queued));
        } else {
            line.Add("step_ms", "%g", pvbench::PacedStepMs());
        }
        if (bc.log) {
            line.Add("logged", "%llu", static_cast<unsigned long long>(logged));
            line.Add("log_complete", "%s", logComplete ? "yes" : "no");
            line.Add("log_writes", "%llu", static_cast<unsigned long long>(logStats.writes));
            line.Add("log_write_max_ms", "%.2f",
                     static_cast<double>(logStats.longestWriteUs) / 1e3);
        }
        if (bc.longRun) {
            std::string list;
            for (double pct : windowCpuPct) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%s%.1f", list.empty() ? "" : ",", pct);
                list += buf;
            }
            const double median = Percentile(windowCpuPct, 0.5);
            const double highest = Percentile(windowCpuPct, 1.0);
            line.Add("cpu_10s_pct", "%s", list.c_str());
            line.Add("cpu_10s_median_pct", "%.1f", median);
            line.Add("cpu_10s_max_pct", "%.1f", highest);
            line.Add("cpu_10s_max_over_median", "%.2f", median > 0 ? highest / median : NAN);
        }
        if (bc.wire == Wire::Datagrams) {
            line.Add("datagrams", "%llu", static_cast<unsigned long long>(datagrams));
            line.Add("datagrams_whole", "%s",
                     datagramsWhole && datagramBytes == written ? "yes" : "no");
        }
        if (listener) {
            // How far each interval between two arrivals at the far end is from the one asked.
            std::vector<double> errorMs;
            for (size_t i = 1; i < repeatArrivals.size(); ++i) {
                const double ms =
                    static_cast<double>(repeatArrivals[i] - repeatArrivals[i - 1]) / 1e6;
                errorMs.push_back(std::fabs(ms - bc.repeatMs));
            }
            line.Add("repeat_sends", "%zu", repeatArrivals.size());
            line.Add("repeat_expected", "%.0f", seconds * 1000 / bc.repeatMs);
            line.Add("repeat_err_p50_ms", "%.2f", Percentile(errorMs, 0.50));
            line.Add("repeat_err_p99_ms", "%.2f", Percentile(errorMs, 0.99));
            line.Add("repeat_err_max_ms", "%.2f", Percentile(errorMs, 1.0));
        }
        line.Add("host_wake_us", "%.1f", hostWakeUs);
        line.Add("host_steal_ms", "%.0f", steal);
        line.Add("complete", "%s", complete ? "yes" : "no");
        line.Print();

        QTest::mouseClick(w.btnOpen, Qt::LeftButton);  // close the port
    }
    feeder.Stop();
    far.pty.reset();
    QDir(QString::fromLocal8Bit(configDir)).removeRecursively();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0) {
        for (const BenchCase& bc : kCases) {
            if (std::strcmp(bc.name, argv[2]) == 0) {
                return bc.run ? bc.run(1, argv) : RunCase(bc, 1, argv);
            }
        }
        Fail("unknown case");
    }

    const auto chosen = pvbench::ChooseCases(kCases, argc, argv);
    if (!chosen) {
        return 2;
    }

    // One process per case: no case inherits another's memory or timers. Nothing Qt exists
    // yet here, so a plain fork and exec is safe.
    int failures = 0;
    for (const BenchCase* bc : *chosen) {
        std::fflush(stdout);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            char* args[] = {argv[0], const_cast<char*>("--case"), const_cast<char*>(bc->name),
                            nullptr};
            ::execv("/proc/self/exe", args);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "portvane_bench: case %s failed\n", bc->name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
