/*
 * Runs the serial-4-windows benchmark. It starts one pty and one paced writer per window before Qt
 * starts. It then measures idle wake-ups with one window and with four, opens each window on its
 * own pty slave, and streams for the chosen number of seconds while sampling CPU, wake-ups and
 * peak RSS. After the stream it waits for every window to show what its writer reported. It checks
 * that both views end with the stream's last bytes, then prints a single key=value line.
 */
#include "windows_case.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_time.h"
#include "feed.h"
#include "host_load.h"
#include "key_line.h"
#include "shell/recv_view.h"
#include "shell/tfrmmodule.h"
#include "shell/window_set.h"
#include "support/memory.h"
#include "support/pty_pair.h"
#include "view_meter.h"

namespace pvbench {

namespace {

constexpr int kWindows = 4;
constexpr uint32_t kRate = 92160;
constexpr double kIdleSeconds = 5;
constexpr size_t kTailBytes = 1500;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "portvane_bench: serial-4-windows: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

// Converts fractional seconds to Clock::duration for RunFor; a plain duration_cast truncates, so
// 0.02 s becomes 20 ms.
void RunSeconds(double seconds) {
    RunFor(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// Times any thread of the process went to sleep and was woken again.
long ProcessWakes() {
    // ru_nvcsw counts voluntary context switches, and RUSAGE_SELF sums them over all the process's
    // threads.
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

// The process's wake-ups a second while nothing is open.
double IdleWakesPerSecond() {
    // The first second lets the process settle and is not counted.
    RunSeconds(1);
    const long wakes0 = ProcessWakes();
    const auto t0 = Clock::now();
    RunSeconds(kIdleSeconds);
    // Divides by the measured wall time rather than kIdleSeconds, since the run may last longer
    // than asked; for example, 500 wakes over 5.0 s gives 100 per second.
    return static_cast<double>(ProcessWakes() - wakes0) / Seconds(Clock::now() - t0);
}

}  // namespace

int RunFourWindowsCase(int argc, char** argv) {
    const char* env = std::getenv("PORTVANE_BENCH_SECONDS");
    // A missing, unparsable or non-positive value falls back to 30 s. The alarm then ends the
    // process after twice that plus 120 s, so 180 s for the default, in case any wait below never
    // returns.
    const double seconds = env && std::atof(env) > 0 ? std::atof(env) : 30.0;
    ::alarm(static_cast<unsigned>(seconds * 2 + 120));
    // mkdtemp fills in the XXXXXX of this writable array in place. The setenv below passes 0, so
    // an existing XDG_RUNTIME_DIR is kept.
    char configDir[] = "/tmp/portvane-bench-XXXXXX";
    if (!::mkdtemp(configDir)) {
        Fail("mkdtemp failed");
    }
    ::setenv("XDG_RUNTIME_DIR", configDir, 0);

    // The far ends and their writers, before the QApplication so the children fork cleanly.
    const std::vector<uint8_t> block = TextBlock();
    std::vector<std::unique_ptr<pvtest::PtyPair>> ptys;
    std::vector<std::unique_ptr<Feeder>> feeders;
    for (int i = 0; i < kWindows; ++i) {
        ptys.push_back(std::make_unique<pvtest::PtyPair>());
        // Every writer sends the same text block at kRate for the stream's seconds, but only once
        // Start is called.
        feeders.push_back(std::make_unique<Feeder>(Feeder::Mode::Paced, ptys.back()->MasterFd(),
                                                   block, kRate, seconds));
    }

    {
        // The application and its windows are destroyed at the end of this block, before the
        // writers are stopped and the directory is removed.
        QApplication app(argc, argv);
        // The settings file lives in the fresh temporary directory, so each run starts from no
        // saved settings.
        pv::TfrmModule first([] { return QStringList{}; },
                             QString::fromLocal8Bit(configDir) + QStringLiteral("/Portvane.json"));
        first.show();
        if (!QTest::qWaitForWindowExposed(&first)) {
            Fail("the window was never exposed");
        }
        const double idleOne = IdleWakesPerSecond();
        std::vector<pv::TfrmModule*> windows{&first};
        while (static_cast<int>(windows.size()) < kWindows) {
            windows.push_back(first.Windows().NewWindow(&first));
            if (!QTest::qWaitForWindowExposed(windows.back())) {
                Fail("a further window was never exposed");
            }
        }
        const double idleFour = IdleWakesPerSecond();

        // Open each window on its port as a user does.
        for (int i = 0; i < kWindows; ++i) {
            pv::TfrmModule& w = *windows[i];
            // Picks the serial page, types the slave path and clicks Open, the way a user would.
            w.pcPort->setCurrentWidget(w.tsCom);
            w.cmbPort->setEditText(QString::fromStdString(ptys[i]->SlavePath()));
            QTest::mouseClick(w.btnOpen, Qt::LeftButton);
            if (!w.Session.IsOpen()) {
                Fail("a window did not open its port");
            }
        }
        RunSeconds(1);

        // The baseline is subtracted later, so shownStreaming counts only bytes shown during the
        // timed run.
        uint64_t shown0 = 0;
        for (pv::TfrmModule* w : windows) {
            shown0 += w->Recv.BytesShown;
        }
        double rssPeak = 0;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            // Samples every 100 ms and converts KiB to MiB; for example, 204800 KiB gives 200.0.
            rssPeak = std::max(rssPeak, static_cast<double>(pvtest::RssKiB()) / 1024.0);
        });
        const double cpu0 = CpuSeconds();
        const long wakes0 = ProcessWakes();
        const auto t0 = Clock::now();
        for (auto& f : feeders) {
            f->Start();
        }
        sampler.start(100);
        RunSeconds(seconds);
        sampler.stop();
        const double wall = Seconds(Clock::now() - t0);
        const double cpu = CpuSeconds() - cpu0;
        const long wakes = ProcessWakes() - wakes0;
        uint64_t shownStreaming = 0;
        for (pv::TfrmModule* w : windows) {
            shownStreaming += w->Recv.BytesShown;
        }
        shownStreaming -= shown0;

        // Each writer reports what it wrote; then every window takes what is on the way.
        std::vector<uint64_t> written(kWindows, 0);
        const auto reportBy = Clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < kWindows; ++i) {
            // Written() is empty until the writer reports. A writer still silent after 20 s ends
            // the run.
            while (!feeders[i]->Written() && Clock::now() < reportBy) {
                RunSeconds(0.02);
            }
            if (!feeders[i]->Written()) {
                Fail("a writer never reported");
            }
            written[i] = *feeders[i]->Written();
        }
        const auto drainBy = Clock::now() + std::chrono::seconds(30);
        auto allShown = [&] {
            for (int i = 0; i < kWindows; ++i) {
                if (windows[i]->Recv.BytesShown < written[i]) {
                    return false;
                }
            }
            return true;
        };
        // A drain that times out is not fatal: the shortfall shows up in discarded.
        while (!allShown() && Clock::now() < drainBy) {
            RunSeconds(0.02);
        }

        long long discarded = 0;
        bool complete = true;
        uint64_t writtenAll = 0;
        for (int i = 0; i < kWindows; ++i) {
            pv::TfrmModule& w = *windows[i];
            writtenAll += written[i];
            // This can go negative if a window shows more bytes than its writer reported. For
            // example, 2764800 written and 2760000 shown adds 4800.
            discarded +=
                static_cast<long long>(written[i]) - static_cast<long long>(w.Recv.BytesShown);
            // Both views are flushed before ViewMeter reads them.
            w.moRecv->Flush();
            w.moRecvHex->Flush();
            const std::vector<uint8_t> tail = StreamTail(block, written[i], kTailBytes);
            const size_t text = ViewMeter(w.moRecv, ViewMeter::Text).MatchingTail(tail);
            const size_t hex = ViewMeter(w.moRecvHex, ViewMeter::Hex).MatchingTail(tail);
            // A mismatch is reported and marks the run incomplete, but the exit status stays 0.
            if (text != tail.size() || hex != tail.size()) {
                std::fprintf(stderr,
                             "portvane_bench: serial-4-windows: window %d ends with %zu of the "
                             "last %zu bytes in its text view, %zu in its hex view\n",
                             i + 1, text, tail.size(), hex);
                complete = false;
            }
        }
        // Decimal megabytes. cpu_s_per_mb prints NAN when nothing was shown rather than dividing
        // by zero.
        const double mb = static_cast<double>(shownStreaming) / 1e6;

        KeyLine line;
        line.Add("case", "%s", "serial-4-windows");
        line.Add("windows", "%d", kWindows);
        line.Add("written", "%llu", static_cast<unsigned long long>(writtenAll));
        line.Add("discarded", "%lld", discarded);
        line.Add("wakes_per_s", "%.0f", static_cast<double>(wakes) / wall);
        line.Add("cpu_s_per_mb", "%.3f", mb > 0 ? cpu / mb : NAN);
        // CPU time across all threads, so this can exceed 100.
        line.Add("stream_cpu_pct", "%.1f", cpu / wall * 100);
        line.Add("rss_peak_mb", "%.1f", rssPeak);
        line.Add("idle_wakes_per_s_1", "%.1f", idleOne);
        line.Add("idle_wakes_per_s_4", "%.1f", idleFour);
        line.Add("step_ms", "%g", PacedStepMs());
        line.Add("host_wake_us", "%.1f", HostWakeUs());
        line.Add("complete", "%s", complete ? "yes" : "no");
        line.Print();
        first.close();
    }
    // Writers stop only after the windows are gone.
    for (auto& f : feeders) {
        f->Stop();
    }
    QDir(QString::fromLocal8Bit(configDir)).removeRecursively();
    return 0;
}

}  // namespace pvbench
