/*
 * Checks file sending in two layers: a FilePacer on its own, fed text in blocks of several sizes
 * with its pauses marked, and then whole sends through a SessionEngine opened on a pty, with the
 * far end read back and compared byte for byte. Each FileSend test starts from an engine already
 * open on its pty and a fresh temporary directory. The cases cover unpaced and paced sends, a
 * cancel during a pause, a line that stops taking bytes, and files that cannot be opened.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "session/file_sender.h"
#include "session/session_engine.h"
#include "support/pty_pair.h"
#include "support/wait.h"
#include "views/session_log.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::FilePacer;
using pv::FilePacing;
using pv::FileSender;

// The pieces a pacer cuts `text` into, fed in blocks of `block` bytes; "|" marks a pause.
std::string Cut(const std::string& text, FilePacing pacing, size_t block) {
    FilePacer pacer(pacing);
    std::string out;
    // Each block is offered to the pacer until it is used up, so a pause can land inside a block
    // as well as at its edge.
    for (size_t start = 0; start < text.size(); start += block) {
        const size_t end = std::min(text.size(), start + block);
        size_t at = start;
        while (at < end) {
            // Run reports how many of the offered bytes it took; only those are copied out and
            // skipped, and the rest are offered again on the next pass.
            const size_t take =
                pacer.Run(reinterpret_cast<const uint8_t*>(text.data()) + at, end - at);
            out += text.substr(at, take);
            at += take;
            if (pacer.PauseDue()) {
                out += '|';
            }
        }
    }
    return out;
}

// In the line case a pause follows "\n", "\r\n" as one end, a lone "\r" and an empty line, and
// FilePacing{} never pauses.
TEST(FilePacer, PausesFallAfterCountsAndLineEnds) {
    FilePacing bytes;
    bytes.mode = FilePacing::EveryBytes;
    bytes.everyBytes = 3;
    FilePacing lines;
    lines.mode = FilePacing::EveryLine;
    const struct {
        FilePacing pacing;
        std::string text;
        std::string expected;
    } cases[] = {
        {FilePacing{}, "abc\ndef\n", "abc\ndef\n"},
        {bytes, "abcdefgh", "abc|def|gh"},
        {lines, "ab\ncd\r\nef\rgh\n\nx", "ab\n|cd\r\n|ef\r|gh\n|\n|x"},
    };
    for (const auto& c : cases) {
        // However the file's reads fall, the pauses fall in the same places.
        for (size_t block : {size_t(1), size_t(2), size_t(5), c.text.size()}) {
            EXPECT_EQ(Cut(c.text, c.pacing, block), c.expected) << c.text << " in " << block;
        }
    }
}

// Declared pty before e, so the engine is destroyed before the pty it writes to.
class FileSend : public ::testing::Test {
  protected:
    void SetUp() override {
        e.Open(pv::SerialTarget{pty.SlavePath(), "115200,n,8,1"});
        ASSERT_TRUE(e.IsOpen());
    }

    // Always the same path with Truncate, so a later call replaces the earlier contents and a path
    // returned before still names the file.
    QString WriteFile(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("data.bin"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // Seed 7 is fixed, so equal sizes give equal bytes on every call; each byte is the low eight
    // bits of one draw.
    static QByteArray Random(int size) {
        std::mt19937 gen(7);
        QByteArray bytes(size, 0);
        for (char& b : bytes) {
            b = static_cast<char>(gen() & 0xFF);
        }
        return bytes;
    }

    static QByteArray Of(const Bytes& b) {
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
    }

    pvtest::PtyPair pty;
    pv::SessionEngine e;
    QTemporaryDir dir;
};

TEST_F(FileSend, AMegabyteArrivesByteExactPacedAndNot) {
    const QByteArray data = Random(1 << 20);
    const QString path = WriteFile(data);
    FilePacing everyBytes;
    everyBytes.mode = FilePacing::EveryBytes;
    everyBytes.everyBytes = 64 * 1024;
    everyBytes.pauseMs = 1;
    FilePacing everyLine;  // random bytes: a line end every 128 bytes or so
    everyLine.mode = FilePacing::EveryLine;
    everyLine.pauseMs = 1;
    // The spy is made anew on each pass, so a count of 1 means this send finished once.
    for (const FilePacing& pacing : {FilePacing{}, everyBytes}) {
        QSignalSpy finished(&e.FileSend(), &FileSender::finished);
        int error = -1;
        ASSERT_TRUE(e.FileSend().Start(path, pacing, &error));
        EXPECT_EQ(e.FileSend().Total(), uint64_t(data.size()));
        // A 1 MiB file paced every 64 KiB makes 16 pieces, so about 15 one-millisecond pauses on
        // top of the transfer.
        EXPECT_EQ(Of(pty.ReadExactly(data.size(), 60s)), data) << pacing.mode;
        PV_TRY_VERIFY(finished.count() == 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
        EXPECT_EQ(e.FileSend().Done(), uint64_t(data.size()));
        EXPECT_TRUE(pty.ReadAvailable(50ms).empty());  // nothing twice
    }
    // Line pacing on a smaller file: the same bytes, each once.
    const QByteArray small = data.left(16 * 1024);
    // The returned path is the one already held in path, now holding only the first 16 KiB.
    WriteFile(small);
    QSignalSpy finished(&e.FileSend(), &FileSender::finished);
    int error = -1;
    ASSERT_TRUE(e.FileSend().Start(path, everyLine, &error));
    EXPECT_EQ(Of(pty.ReadExactly(small.size(), 60s)), small);
    PV_TRY_VERIFY(finished.count() == 1);
    EXPECT_TRUE(pty.ReadAvailable(50ms).empty());
}

TEST_F(FileSend, CancelStopsAndTheLinkStaysUsable) {
    const QString path = WriteFile(Random(64 * 1024));
    FilePacing slow;
    slow.mode = FilePacing::EveryBytes;
    slow.everyBytes = 16;
    // With 16 bytes a piece and a ten-second pause, the send sits in its first pause after 16
    // bytes, which is where the cancel lands.
    slow.pauseMs = 10000;
    QSignalSpy finished(&e.FileSend(), &FileSender::finished);
    int error = -1;
    ASSERT_TRUE(e.FileSend().Start(path, slow, &error));
    EXPECT_EQ(pty.ReadExactly(16).size(), 16u);
    e.FileSend().Cancel();  // in the middle of a ten-second pause
    EXPECT_FALSE(e.FileSend().Running());
    // Checked without waiting: the cancel emits finished before it returns.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), ECANCELED);
    EXPECT_EQ(e.FileSend().Done(), 16u);
    EXPECT_TRUE(pty.ReadAvailable(50ms).empty());

    const uint8_t frame[] = {'O', 'K', '\r'};
    e.Write(frame, sizeof frame);
    EXPECT_EQ(pty.ReadExactly(3), (Bytes{'O', 'K', '\r'}));
    EXPECT_TRUE(e.IsOpen());
}

// Nobody reads the far end, so the line fills and stops taking bytes: the send ends saying so,
// and what it counts, logs and reports as gone is exactly what the line took.
TEST_F(FileSend, AStuckLineEndsTheSendWithWhatWent) {
    const QByteArray data = Random(1 << 20);
    const QString path = WriteFile(data);
    const QString logPath = dir.filePath(QStringLiteral("session.log"));
    int error = -1;
    ASSERT_TRUE(e.Log().Start(logPath, pv::LogFormat::Transcript, &error));
    QSignalSpy finished(&e.FileSend(), &FileSender::finished);
    ASSERT_TRUE(e.FileSend().Start(path, FilePacing{}, &error));
    // FilePacing{} never pauses, so the send keeps pushing until the unread pty stops taking
    // bytes.
    PV_TRY_VERIFY_T(finished.count() == 1, 30000);
    EXPECT_EQ(finished.at(0).at(0).toInt(), FileSender::kLineStopped);
    const uint64_t went = e.FileSend().Done();
    ASSERT_GT(went, 0u);
    ASSERT_LT(went, uint64_t(data.size()));
    EXPECT_EQ(e.BytesSent(), went);
    // Reading the far end drains exactly the counted bytes and they are the file's prefix, so
    // nothing counted was lost and nothing uncounted went.
    EXPECT_EQ(Of(pty.ReadExactly(went, 10s)), data.left(static_cast<int>(went)));
    EXPECT_TRUE(pty.ReadAvailable(50ms).empty());
    ASSERT_EQ(e.Log().Stop(), 0);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().trimmed().endsWith("bytes went, the line took no more"));
}

TEST_F(FileSend, AFileThatCannotBeReadSaysWhy) {
    int error = 0;
    // A path that does not exist reports ENOENT, and the directory itself reports EISDIR.
    EXPECT_FALSE(e.FileSend().Start(dir.filePath(QStringLiteral("none")), {}, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(e.FileSend().Start(dir.path(), {}, &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_FALSE(e.FileSend().Running());
}

}  // namespace
