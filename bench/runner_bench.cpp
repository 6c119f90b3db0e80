// Benchmark of portvane-run: the program itself against a pty responder, one case per run,
// each printing one line of key=value pairs. Run it through scripts/bench (cases runner-*).
//
//   portvane_run_bench [CASE...]   the named cases (all when none is named)
//   PORTVANE_BENCH_STEPS           request/response steps per case (default: 1000 for
//                                  runner-1000, 100 for runner-50ms)

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_load.h"
#include "key_line.h"
#include "support/pty_pair.h"
#include "support/responder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using pvbench::Percentile;

struct BenchCase {
    const char* name;
    int steps;
    std::chrono::microseconds delay;  // how long the responder waits before it answers
};

const BenchCase kCases[] = {
    {"runner-1000", 1000, std::chrono::microseconds(0)},
    {"runner-50ms", 100, std::chrono::milliseconds(50)},
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "portvane_run_bench: %s\n", what);
    std::exit(1);
}

// The run's time and each expect's response time, from the JUnit report.
struct Report {
    double seconds = 0;
    int failures = -1;
    std::vector<double> responseMs;
};

Report ReadReport(const QString& path) {
    Report r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail("the run wrote no report");
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("testsuite")) {
            r.seconds = a.value(QLatin1String("time")).toDouble();
            r.failures = a.value(QLatin1String("failures")).toInt() +
                         a.value(QLatin1String("errors")).toInt();
        } else if (xml.name() == QLatin1String("testcase")) {
            r.responseMs.push_back(a.value(QLatin1String("time")).toDouble() * 1000);
        }
    }
    return r;
}

int RunCase(const BenchCase& bc) {
    int steps = bc.steps;
    if (const char* env = std::getenv("PORTVANE_BENCH_STEPS")) {
        steps = std::max(1, std::atoi(env));
    }
    QTemporaryDir dir;
    const std::string script = dir.filePath(QStringLiteral("bench.pvs")).toStdString();
    const std::string report = dir.filePath(QStringLiteral("report.xml")).toStdString();
    {
        QFile f(QString::fromStdString(script));
        if (!f.open(QIODevice::WriteOnly)) {
            Fail("cannot write the script");
        }
        f.write(QByteArray("frame cr\nrepeat ") + QByteArray::number(steps) +
                "\n  send PING\n  expect PONG within 5000\nend\n");
    }

    pvtest::PtyPair pty;
    pvtest::Responder responder(
        pty.MasterFd(),
        [&](const std::string&) {
            return pvtest::Responder::Reply{"PONG\r", bc.delay};
        },
        [] {});

    const double hostWakeUs = pvbench::HostWakeUs();
    const double steal0 = pvbench::HostStealMs();
    std::vector<std::string> args = {PORTVANE_RUN_PATH, pty.SlavePath(), "115200,n,8,1", script,
                                     "--junit",         report};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto t0 = Clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        Fail("cannot start portvane-run");
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double wallS = std::chrono::duration<double>(Clock::now() - t0).count();
    const double steal = pvbench::HostStealMs() - steal0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "portvane_run_bench: %s: portvane-run exited with %d\n", bc.name,
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    const Report r = ReadReport(QString::fromStdString(report));

    pvbench::KeyLine line;
    line.Add("case", "%s", bc.name);
    line.Add("steps", "%d", steps);
    line.Add("passed", "%d", static_cast<int>(r.responseMs.size()) - r.failures);
    line.Add("steps_per_s", "%.0f", r.seconds > 0 ? steps / r.seconds : 0.0);
    line.Add("run_s", "%.3f", r.seconds);
    line.Add("process_s", "%.3f", wallS);
    line.Add("response_p50_ms", "%.3f", Percentile(r.responseMs, 0.50));
    line.Add("response_p99_ms", "%.3f", Percentile(r.responseMs, 0.99));
    if (bc.delay.count() > 0) {
        // The same answers timed by the responder: from its read of the request's last byte to
        // its write of the answer. What the runner measures on top is the line both ways and
        // the poll.
        std::vector<double> ownMs;
        for (double us : responder.AnswerDelaysUs()) {
            ownMs.push_back(us / 1000);
        }
        std::vector<double> overMs;
        for (size_t i = 0; i < ownMs.size() && i < r.responseMs.size(); ++i) {
            overMs.push_back(r.responseMs[i] - ownMs[i]);
        }
        line.Add("responder_p50_ms", "%.3f", Percentile(ownMs, 0.50));
        line.Add("responder_p99_ms", "%.3f", Percentile(ownMs, 0.99));
        line.Add("over_p50_ms", "%.3f", Percentile(overMs, 0.50));
        line.Add("over_p99_ms", "%.3f", Percentile(overMs, 0.99));
    }
    line.Add("host_wake_us", "%.1f", hostWakeUs);
    line.Add("host_steal_ms", "%.0f", steal);
    // Other work on the machine takes the processors without the hypervisor taking any.
    line.Add("host_load_1m", "%.2f", pvbench::HostLoad());
    line.Print();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto chosen = pvbench::ChooseCases(kCases, argc, argv);
    if (!chosen) {
        return 2;
    }
    int failures = 0;
    for (const BenchCase* bc : *chosen) {
        failures += RunCase(*bc);
    }
    return failures == 0 ? 0 : 1;
}
