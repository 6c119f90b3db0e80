#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/fd_read.h"
#include "support/wait.h"
#include "views/session_log.h"

namespace {

using pv::LogFormat;
using pv::SessionLog;

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Receive(SessionLog& log, const QByteArray& bytes) {
    log.Received(reinterpret_cast<const uint8_t*>(bytes.constData()),
                 static_cast<size_t>(bytes.size()));
}

void Send(SessionLog& log, const QByteArray& bytes) {
    log.Sent(reinterpret_cast<const uint8_t*>(bytes.constData()),
             static_cast<size_t>(bytes.size()));
}

class SessionLogTest : public ::testing::Test {
  protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(SessionLogTest, RawIsWhatCameNothingAddedAndReachesTheDiskWithoutAStop) {
    SessionLog log;
    int error = 0;
    ASSERT_TRUE(log.Start(Path("raw.bin"), LogFormat::Raw, &error));
    EXPECT_TRUE(log.IsOn());
    QByteArray stream;
    for (int i = 0; i < 3 * 256; ++i) {
        stream += static_cast<char>(i);
    }
    Receive(log, stream.left(100));
    Send(log, "sent bytes never enter a raw log");
    Receive(log, stream.mid(100));
    // Flushed within the interval, while still logging.
    PV_TRY_COMPARE(ReadFile(Path("raw.bin")), stream);
    EXPECT_EQ(log.Stop(), 0);
    EXPECT_FALSE(log.IsOn());
    EXPECT_EQ(ReadFile(Path("raw.bin")), stream);
    // Off: nothing more is taken, and stopping again is harmless.
    Receive(log, "late");
    EXPECT_EQ(log.Stop(), 0);
    EXPECT_EQ(ReadFile(Path("raw.bin")), stream);
}

TEST_F(SessionLogTest, TranscriptHasOneStampedLinePerPollAndSend) {
    SessionLog log;
    int error = 0;
    // An existing file is emptied: the dialog has asked the user.
    QFile old(Path("t.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents\n");
    old.close();

    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    ASSERT_TRUE(log.Start(Path("t.txt"), LogFormat::Transcript, &error));
    Receive(log, QByteArray("AB\r", 3));
    Send(log, QByteArray("\x00\xff", 2));
    Send(log, "");  // nothing went out: no line
    Receive(log, QByteArray(300, '\n'));
    ASSERT_EQ(log.Stop(), 0);
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);

    const QList<QByteArray> lines = ReadFile(Path("t.txt")).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3], "");  // every line ends with a line feed
    const QRegularExpression form(QStringLiteral(
        "^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) (RX|TX)((?: [0-9A-F]{2})+)$"));
    const char* const directions[] = {"RX", "TX", "RX"};
    const QString hex[] = {" 41 42 0D", " 00 FF", QString(" 0A").repeated(300)};
    QDateTime last = before;
    for (int i = 0; i < 3; ++i) {
        const auto m = form.match(QString::fromLatin1(lines[i]));
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(2), directions[i]);
        EXPECT_EQ(m.captured(3), hex[i]);
        const QDateTime t =
            QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        EXPECT_GE(t, last) << "times never run backwards";
        EXPECT_LE(t, after);
        last = t;
    }
}

// Timed sends log from threads of their own while polls log from the window's: every entry
// stays a whole line, and each thread's entries keep their order.
TEST_F(SessionLogTest, EntriesFromSeveralThreadsStayWholeAndInOrder) {
    SessionLog log;
    int error = 0;
    ASSERT_TRUE(log.Start(Path("m.txt"), LogFormat::Transcript, &error));
    constexpr int kEach = 2000;
    auto sender = [&log](uint8_t tag) {
        for (int i = 0; i < kEach; ++i) {
            const uint8_t bytes[] = {tag, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
            log.Sent(bytes, sizeof bytes);
        }
    };
    std::thread a(sender, 0xA1);
    std::thread b(sender, 0xB2);
    for (int i = 0; i < kEach; ++i) {
        Receive(log, QByteArray("RR"));
    }
    a.join();
    b.join();
    ASSERT_EQ(log.Stop(), 0);

    const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "
                       "(?:RX 52 52|TX (A1|B2) ([0-9A-F]{2}) ([0-9A-F]{2}))$"));
    QList<QByteArray> lines = ReadFile(Path("m.txt")).split('\n');
    ASSERT_EQ(lines.takeLast(), "");
    ASSERT_EQ(lines.size(), 3 * kEach);
    std::map<QString, int> next;
    for (const QByteArray& line : lines) {
        const auto m = form.match(QString::fromLatin1(line));
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        if (!m.captured(1).isEmpty()) {
            const int n = (m.captured(2) + m.captured(3)).toInt(nullptr, 16);
            EXPECT_EQ(n, next[m.captured(1)]++);
        }
    }
}

// /dev/full refuses every write with ENOSPC, as a file system that has filled up does.
TEST_F(SessionLogTest, AWriteThatFailsStopsLoggingAndSaysWhy) {
    SessionLog log;
    QSignalSpy failed(&log, &SessionLog::writeFailed);
    int error = 0;
    ASSERT_TRUE(log.Start(QStringLiteral("/dev/full"), LogFormat::Raw, &error));
    Receive(log, "x");
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(0).toInt(), ENOSPC);
    EXPECT_EQ(pv::ClassifyLogError(ENOSPC), pv::LogFault::DiskFull);
    EXPECT_FALSE(log.IsOn());
    Receive(log, "more");  // harmless once stopped
    EXPECT_EQ(log.Stop(), 0);
    EXPECT_EQ(failed.size(), 1);

    // A stop whose last write fails says so to the caller, not through the signal.
    SessionLog slow(std::chrono::hours(1));
    QSignalSpy slowFailed(&slow, &SessionLog::writeFailed);
    ASSERT_TRUE(slow.Start(QStringLiteral("/dev/full"), LogFormat::Transcript, &error));
    Send(slow, "x");
    EXPECT_EQ(slow.Stop(), ENOSPC);
    QCoreApplication::processEvents();
    EXPECT_TRUE(slowFailed.isEmpty());
}

TEST_F(SessionLogTest, ADescriptorThatGoesBadUnderTheWriterStopsLogging) {
    SessionLog log;
    QSignalSpy failed(&log, &SessionLog::writeFailed);
    int error = 0;
    ASSERT_TRUE(log.Start(Path("bad.bin"), LogFormat::Raw, &error));
    // Put a read-only descriptor in its place: unlike a plain close, the number cannot be
    // reused by anything else in the meantime.
    const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    ASSERT_EQ(::dup2(readOnly, log.Fd()), log.Fd());
    ::close(readOnly);
    Receive(log, "x");
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(0).toInt(), EBADF);
    EXPECT_FALSE(log.IsOn());
}

TEST_F(SessionLogTest, AFileThatCannotBeCreatedIsRefusedWithItsReason) {
    struct Case {
        QString path;
        int error;
    } cases[] = {
        {Path("no-such-folder/x.bin"), ENOENT},
        {dir.path(), EISDIR},
    };
    for (const Case& c : cases) {
        SessionLog log;
        int error = 0;
        EXPECT_FALSE(log.Start(c.path, LogFormat::Raw, &error)) << c.path.toStdString();
        EXPECT_EQ(error, c.error) << c.path.toStdString();
        EXPECT_FALSE(log.IsOn());
    }
    // A FIFO nobody reads is refused at once instead of holding up the window in open().
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    SessionLog log;
    int error = 0;
    EXPECT_FALSE(log.Start(Path("fifo"), LogFormat::Raw, &error));
    EXPECT_EQ(error, ENXIO);
}

TEST_F(SessionLogTest, ErrorsReadAsTheUserIsTold) {
    using pv::LogFault;
    const std::pair<int, LogFault> cases[] = {
        {ENOSPC, LogFault::DiskFull}, {EDQUOT, LogFault::DiskFull},
        {EACCES, LogFault::Denied},   {EPERM, LogFault::Denied},
        {ENOENT, LogFault::NoFolder}, {ENOTDIR, LogFault::NoFolder},
        {EROFS, LogFault::ReadOnly},  {EIO, LogFault::Gone},
        {EBADF, LogFault::Gone},      {ENODEV, LogFault::Gone},
        {EPIPE, LogFault::Gone},      {SessionLog::kStalled, LogFault::Stalled},
        {EISDIR, LogFault::Other},    {EFBIG, LogFault::Other},
    };
    for (const auto& [error, fault] : cases) {
        EXPECT_EQ(pv::ClassifyLogError(error), fault) << error;
    }
}

// A FIFO whose reader does not read stands in for a disk that hangs: the writer thread waits in
// write(), the caller never does.
class StalledDisk : public SessionLogTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
        reader = ::open(QFile::encodeName(Path("fifo")).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }
    void TearDown() override {
        if (reader >= 0) {
            ::close(reader);  // a writer still waiting then fails with EPIPE and ends
        }
    }
    // Reads until `count` bytes came, the writer closed, or a generous bound passed.
    QByteArray Drain(size_t count) {
        const std::vector<unsigned char> got =
            pvtest::ReadExactlyFrom(reader, count, std::chrono::seconds(30));
        return QByteArray(reinterpret_cast<const char*>(got.data()),
                          static_cast<qsizetype>(got.size()));
    }
    // The writer has filled the pipe, so it now waits in write().
    bool PipeFull() const { return pvtest::BytesWaiting(reader) >= ::fcntl(reader, F_GETPIPE_SZ); }
    int reader = -1;
};

TEST_F(StalledDisk, TheCallerNeverWaitsAndAStopBehindItGetsEverything) {
    SessionLog log(std::chrono::milliseconds(10));
    int error = 0;
    ASSERT_TRUE(log.Start(Path("fifo"), LogFormat::Raw, &error));
    // Far more than the pipe holds: the writer blocks, the calls return.
    QByteArray stream;
    for (int i = 0; i < 1024 * 1024; ++i) {
        stream += static_cast<char>(i * 7);
    }
    for (int at = 0; at < stream.size(); at += 1000) {
        Receive(log, stream.mid(at, 1000));
    }
    PV_TRY_VERIFY(PipeFull());
    std::thread drain([&] { EXPECT_EQ(Drain(static_cast<size_t>(stream.size())), stream); });
    EXPECT_EQ(log.Stop(), 0);
    drain.join();
}

TEST_F(StalledDisk, AHungWriterNeitherHoldsUpAStopNorGrowsWithoutBound) {
    {
        SessionLog log(std::chrono::milliseconds(10));
        int error = 0;
        ASSERT_TRUE(log.Start(Path("fifo"), LogFormat::Raw, &error));
        Receive(log, QByteArray(1 << 20, 'a'));
        PV_TRY_VERIFY(PipeFull());
        // The stop gives up after its bound and says so; the file misses the rest.
        EXPECT_EQ(log.Stop(), SessionLog::kStalled);
        EXPECT_FALSE(log.IsOn());
    }  // the log is gone while its writer still waits: nothing may touch it
    EXPECT_EQ(Drain(1 << 20).size(), 1 << 20);  // it finishes its write, then ends

    SessionLog log(std::chrono::milliseconds(10));
    QSignalSpy failed(&log, &SessionLog::writeFailed);
    int error = 0;
    ASSERT_TRUE(log.Start(Path("fifo"), LogFormat::Raw, &error));
    const QByteArray chunk(1 << 20, 'b');
    // Twice the bound: the writer took some before it stuck, and the excess is dropped.
    for (size_t i = 0; i < 2 * SessionLog::kMaxPending / chunk.size(); ++i) {
        Receive(log, chunk);
    }
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(0).toInt(), SessionLog::kStalled);
    EXPECT_FALSE(log.IsOn());
}

}  // namespace
