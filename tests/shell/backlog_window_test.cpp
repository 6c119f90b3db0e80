// A window that falls behind the line (a menu, a busy machine, a stopped process) catches up
// from the queue afterwards and shows every byte, in order.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "links/serial_link.h"
#include "open_window.h"
#include "shell/tfrmmodule.h"
#include "shown.h"
#include "support/fd_read.h"
#include "support/pty_pair.h"
#include "support/settings_folder.h"
#include "support/wait.h"
#include "views/receive_model.h"

namespace {

using Clock = std::chrono::steady_clock;

// Random bytes with a line end now and then, so lines end both ways; no byte 13 when
// `lineEnds` is false.
std::vector<unsigned char> Stream(size_t size, bool lineEnds) {
    std::mt19937 rng(static_cast<unsigned>(size));
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(rng() % 256);
        if (b == 13 && !lineEnds) {
            b = 'x';
        } else if (lineEnds && rng() % 50 == 0) {
            b = 13;
        }
    }
    return bytes;
}

struct Views {
    QString text;
    QString hex;
};

// Both views as they end when the bytes arrive one poll per byte, trimmed after each.
Views SlowlyShown(const std::vector<unsigned char>& bytes) {
    pv::ReceiveModel model;
    for (unsigned char b : bytes) {
        model.ShowReceived(&b, 1);
        model.Trim();
    }
    return {model.Lines(pv::ReceiveModel::Text).Text(), model.Lines(pv::ReceiveModel::Hex).Text()};
}

// The window's view ends exactly as the slow one does. Above that it may keep one line less:
// a trim counts the line in progress as a line, so where the polls happened to end moves the
// top by one line.
void ExpectSameEnd(const QString& shown, const QString& slowly) {
    const QStringList got = shown.split(QChar('\n'));
    const QStringList want = slowly.split(QChar('\n'));
    ASSERT_LE(got.size(), want.size());
    EXPECT_GE(got.size(), want.size() - 1);
    EXPECT_EQ(got, want.mid(want.size() - got.size()));
}

using Backlog = pvtest::OpenWindow;

// Polled by hand, so that every poll finds the whole backlog the pty holds.
TEST_F(Backlog, EveryByteIsShownOverTheNextPolls) {
    ASSERT_TRUE(QObject::disconnect(w->PortPoll, &pv::PollGate::tick, &w->Session,
                                    &pv::SessionEngine::Tick));
    for (size_t size : {1023u, 1024u, 5000u, 60000u}) {
        SCOPED_TRACE(size);
        QTest::mouseDClick(w->moRecv->viewport(), Qt::LeftButton);
        QTest::mouseDClick(w->moRecvHex->viewport(), Qt::LeftButton);
        w->Recv.ResetCounters();
        const std::vector<unsigned char> bytes = Stream(size, true);
        // A pty holds about 20 KB: the rest of a larger stream follows as the polls take it.
        pvtest::BackgroundWrite writer(pty, bytes);
        const int backlog = static_cast<int>(std::min<size_t>(size, pvtest::kPtyCountedMax));
        PV_TRY_VERIFY(Waiting() >= backlog);

        const uint64_t start = w->Recv.BytesShown;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (w->Recv.BytesShown - start < size && Clock::now() < deadline) {
            const uint64_t before = w->Recv.BytesShown;
            w->tmrPortTimer();
            EXPECT_LE(w->Recv.BytesShown - before, pv::kSerialPollMax);
            if (w->Recv.BytesShown == before) {
                PV_TRY_VERIFY(Waiting() > 0);
            }
        }
        ASSERT_TRUE(writer.Join());
        ASSERT_EQ(w->Recv.BytesShown - start, size);
        const Views slowly = SlowlyShown(bytes);
        ExpectSameEnd(pvtest::Shown(w->moRecv), slowly.text);
        ExpectSameEnd(pvtest::Shown(w->moRecvHex), slowly.hex);
        if (size == 1023) {
            EXPECT_EQ(pvtest::Shown(w->moRecv), slowly.text);  // one poll, nothing trimmed
            EXPECT_EQ(pvtest::Shown(w->moRecvHex), slowly.hex);
        }
    }
}

// The window process itself, started by the test below: it opens the port named in
// PV_STOPPED_PORT, says so on the descriptor PV_STOPPED_FD, waits until PV_STOPPED_BYTES have
// been shown and writes both views there, text and hex separated by a NUL.
TEST(StoppedWindowChild, DISABLED_ShowsWhatArrives) {
    const char* port = std::getenv("PV_STOPPED_PORT");
    const char* fdText = std::getenv("PV_STOPPED_FD");
    const char* bytesText = std::getenv("PV_STOPPED_BYTES");
    if (!port || !fdText || !bytesText) {
        GTEST_SKIP() << "started by StoppedWindow only";
    }
    const int fd = std::atoi(fdText);
    const uint64_t bytes = std::strtoull(bytesText, nullptr, 10);
    pvtest::SettingsFolder settings;
    pv::TfrmModule w([] { return QStringList{}; }, settings.FilePath());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.cmbPort->setEditText(QString::fromLocal8Bit(port));
    QTest::mouseClick(w.btnOpen, Qt::LeftButton);
    ASSERT_EQ(w.OpenTag(), 1);
    ASSERT_EQ(::write(fd, "R", 1), 1);
    PV_TRY_VERIFY_T(w.Recv.BytesShown >= bytes, 60000);
    const QByteArray out =
        pvtest::Shown(w.moRecv).toUtf8() + '\0' + pvtest::Shown(w.moRecvHex).toUtf8();
    ASSERT_EQ(::write(fd, out.constData(), static_cast<size_t>(out.size())), out.size());
}

// Bounded wait for `fd` to have something to read.
bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

TEST(StoppedWindow, ShowsEverythingThatCameWhileItWasStopped) {
    pvtest::PtyPair pty;
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    constexpr size_t kBytes = 5000;  // both views keep all of it: 62 text lines, 93 hex lines
    // Everything the child needs is made before the fork: it only execs.
    std::vector<std::string> env{"PV_STOPPED_PORT=" + pty.SlavePath(), "PV_STOPPED_FD=3",
                                 "PV_STOPPED_BYTES=" + std::to_string(kBytes)};
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    char arg0[] = "backlog-child";
    char arg1[] = "--gtest_also_run_disabled_tests";
    char arg2[] = "--gtest_filter=StoppedWindowChild.*";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipeFds[1], 3);  // dup2 clears close-on-exec on the copy
        ::execve("/proc/self/exe", argv, envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    struct Reap {
        pid_t pid;
        ~Reap() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reap{child};

    char ready = 0;
    ASSERT_TRUE(Readable(pipeFds[0], 60000));
    ASSERT_EQ(::read(pipeFds[0], &ready, 1), 1);

    ASSERT_EQ(::kill(child, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    const std::vector<unsigned char> bytes = Stream(kBytes, false);
    pty.Write(bytes);
    // Everything waits in the queue: more than the 1023 bytes one poll takes.
    PV_TRY_VERIFY_T(pvtest::BytesWaiting(pty.SlaveFd()) >= pvtest::kPtyCountedMax, 10000);
    ASSERT_EQ(::kill(child, SIGCONT), 0);

    QByteArray out;
    char buffer[4096];
    while (Readable(pipeFds[0], 60000)) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        out.append(buffer, static_cast<int>(n));
    }
    ::close(pipeFds[0]);
    const qsizetype nul = out.indexOf('\0');
    ASSERT_GE(nul, 0) << "the window process said nothing";
    const Views slowly = SlowlyShown(bytes);
    EXPECT_EQ(QString::fromUtf8(out.left(nul)), slowly.text);
    EXPECT_EQ(QString::fromUtf8(out.mid(nul + 1)), slowly.hex);
    EXPECT_EQ(slowly.hex.count(QChar(' ')), static_cast<qsizetype>(kBytes));
}

}  // namespace
