/*
 * Times sending a 1 MB file through a pty, alternating cat and the window's Send file for three
 * rounds each, and prints medians. A FarReader thread drains the pty master and records when the
 * last byte came, so the window's event loop or cat can run meanwhile. A timing counts only when
 * the bytes read equal the file. The case works in its own temporary folder, which it removes at
 * the end.
 */
#include "file_send_case.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "feed.h"
#include "host_load.h"
#include "shell/send_tools.h"
#include "shell/tfrmmodule.h"
#include "support/pty_pair.h"

namespace pvbench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kFileBytes = 1024 * 1024;
constexpr int kRounds = 3;

// Reads the far end of the line until `want` bytes came or `limit` passed, on a thread of its
// own so that the window's event loop or a child process can run meanwhile.
class FarReader {
  public:
    // The reserve comes before the thread starts, since Run appends to got_ with no lock; Got and
    // Join's result are read only after the join.
    FarReader(int fd, size_t want) : fd_(fd), want_(want) {
        got_.reserve(want);
        thread_ = std::thread([this] { Run(); });
    }
    ~FarReader() { Join(); }
    // Waits for the end; the time the last byte came.
    Clock::time_point Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return last_;
    }
    bool Done() const { return done_; }
    const std::vector<uint8_t>& Got() const { return got_; }

  private:
    void Run() {
        // A sixty-second limit keeps a lost byte from hanging the case; a short read then fails
        // the byte comparison.
        const auto end = Clock::now() + std::chrono::seconds(60);
        uint8_t buf[65536];
        while (got_.size() < want_ && Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                got_.insert(got_.end(), buf, buf + n);
                // Overwritten on each read, so after the join it holds the arrival time of the
                // last chunk.
                last_ = Clock::now();
            }
        }
        done_ = true;
    }

    int fd_;
    size_t want_;
    std::vector<uint8_t> got_;
    Clock::time_point last_{};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The slave in raw mode, as the window sets it, so that cat's bytes pass unchanged.
void MakeRaw(int slaveFd) {
    termios t{};
    ::tcgetattr(slaveFd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slaveFd, TCSANOW, &t);
}

// Seconds from starting cat to the last byte at the far end; negative when the bytes differ.
double TimeCat(pvtest::PtyPair& pty, const std::string& file, const std::vector<uint8_t>& bytes) {
    MakeRaw(pty.SlaveFd());
    FarReader reader(pty.MasterFd(), bytes.size());
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(pty.SlavePath().c_str(), O_WRONLY | O_NOCTTY);
        if (out < 0 || ::dup2(out, 1) < 0) {
            ::_exit(126);
        }
        ::execlp("cat", "cat", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto last = reader.Join();
    ::waitpid(pid, nullptr, 0);
    // A round whose bytes differ returns -1, which RunFileSendCase counts as inexact.
    return reader.Got() == bytes ? Seconds(last - t0) : -1;
}

double TimeWindow(pv::TfrmModule& w, pvtest::PtyPair& pty, const QString& file,
                  const std::vector<uint8_t>& bytes) {
    QTest::mouseClick(w.btnOpen, Qt::LeftButton);
    // Any OpenTag other than 1 fails the round with -1 before anything is sent.
    if (w.OpenTag() != 1) {
        return -1;
    }
    // Replaces the file dialog with a fixed choice of this file and a default FilePacing.
    w.sendTools->askFile = [&](const pv::FilePacing&) {
        return pv::SendTools::FileChoice{file, pv::FilePacing{}};
    };
    FarReader reader(pty.MasterFd(), bytes.size());
    const auto t0 = Clock::now();
    w.sendTools->mnuSendFile->trigger();
    // Runs the event loop in 5 ms slices so the window can write while the reader thread waits for
    // all the bytes.
    while (!reader.Done()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const auto last = reader.Join();
    QTest::mouseClick(w.btnOpen, Qt::LeftButton);
    return reader.Got() == bytes ? Seconds(last - t0) : -1;
}

// Percentile at 0.5 takes rank ceil(n/2), so for three rounds this is the second smallest.
double Median(std::vector<double> v) {
    return Percentile(std::move(v), 0.5);
}

std::string List(const std::vector<double>& v) {
    std::string s;
    char buf[32];
    for (double x : v) {
        std::snprintf(buf, sizeof buf, "%s%.3f", s.empty() ? "" : ",", x);
        s += buf;
    }
    return s;
}

}  // namespace

int RunFileSendCase(int argc, char** argv) {
    char dir[] = "/tmp/portvane-bench-XXXXXX";
    if (!::mkdtemp(dir)) {
        std::fprintf(stderr, "portvane_bench: mkdtemp failed\n");
        return 1;
    }
    ::setenv("XDG_RUNTIME_DIR", dir, 0);
    const std::string file = std::string(dir) + "/firmware.bin";
    std::vector<uint8_t> bytes = BinaryBlock();
    // The first megabyte of the 4 MB random block is the file, and also what the far end must read
    // back.
    bytes.resize(kFileBytes);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(kFileBytes));

    pvtest::PtyPair pty;
    std::vector<double> window;
    std::vector<double> cat;
    bool exact = true;
    {
        // The QApplication and window live in this scope, so they are destroyed before the results
        // are printed and the folder removed.
        QApplication app(argc, argv);
        pv::TfrmModule w([] { return QStringList{}; },
                         QString::fromLocal8Bit(dir) + QStringLiteral("/Portvane.json"));
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) {
            std::fprintf(stderr, "portvane_bench: the window was never exposed\n");
            return 1;
        }
        w.pcPort->setCurrentWidget(w.tsCom);
        w.cmbPort->lineEdit()->setText(QString::fromStdString(pty.SlavePath()));
        for (int round = 0; round < kRounds; ++round) {
            cat.push_back(TimeCat(pty, file, bytes));
            window.push_back(TimeWindow(w, pty, QString::fromStdString(file), bytes));
        }
    }
    // Any round at -1 or 0 marks the whole case inexact and makes the exit status 1.
    for (double s : window) {
        exact = exact && s > 0;
    }
    for (double s : cat) {
        exact = exact && s > 0;
    }
    const double windowS = Median(window);
    const double catS = Median(cat);
    // The ratio is printed as 0 when cat's median is not positive, rather than dividing by it.
    std::printf(
        "case=serial-file-1mb bytes=%zu window_s=%s cat_s=%s window_s_p50=%.3f "
        "cat_s_p50=%.3f window_over_cat=%.2f host_wake_us=%.1f exact=%s\n",
        kFileBytes, List(window).c_str(), List(cat).c_str(), windowS, catS,
        catS > 0 ? windowS / catS : 0.0, HostWakeUs(), exact ? "yes" : "no");
    std::fflush(stdout);
    QDir(QString::fromLocal8Bit(dir)).removeRecursively();
    return exact ? 0 : 1;
}

}  // namespace pvbench
