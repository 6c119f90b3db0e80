// The time from a send's last byte to the first byte of the packet that answers it.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "session/session_engine.h"
#include "support/pty_pair.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using pv::SessionEngine;

// An engine in packet mode on a pty, on a clock the test sets.
struct Answering : ::testing::Test {
    void SetUp() override {
        e.Recv().SetMicroClock([this] { return now.load(); });
        pv::PacketRules rules;
        rules.end = "\n";
        e.Recv().SetPackets(rules);
        e.Open(pv::SerialTarget{pty.SlavePath(), "115200,n,8,1"});
        ASSERT_TRUE(e.IsOpen());
    }
    pvtest::PtyPair pty;
    SessionEngine e;
    std::atomic<int64_t> now{1'000'000'000};
};

// Every kind of send goes through the engine's write: each stamps when its last byte went.
TEST_F(Answering, EachKindOfSendIsTimedFromItsLastByte) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("block"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("file block");
    }
    struct Kind {
        const char* name;
        std::function<void()> send;
        size_t bytes;
    };
    const Kind kinds[] = {
        {"a write", [&] { e.Write(reinterpret_cast<const uint8_t*>("req"), 3); }, 3},
        {"a repeat", [&] { e.Repeat().Start("rep", 10ms, 1); }, 3},
        {"a file",
         [&] {
             int error = 0;
             ASSERT_TRUE(e.FileSend().Start(file, pv::FilePacing{}, &error));
         },
         10},
    };
    QSignalSpy answered(&e, &SessionEngine::answered);
    int64_t answer = 1000;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const uint64_t sent = e.BytesSent();
        k.send();
        PV_TRY_VERIFY(e.BytesSent() == sent + k.bytes);
        pty.ReadExactly(k.bytes);
        PV_TRY_VERIFY(e.LastSentUs() == now.load());
        now += answer;
        pty.Write("ok\n");
        const int before = answered.count();
        PV_TRY_VERIFY(answered.count() == before + 1);
        EXPECT_EQ(answered.last().at(0).toLongLong(), answer);
        answer += 1000;
        now += 50'000;
    }
    // An unasked packet has no answer time.
    pty.Write("more\n");
    PV_TRY_VERIFY(e.Recv().RecvLineCount == 4);
    EXPECT_EQ(answered.count(), 3);
    EXPECT_EQ(e.Recv().Lines(pv::ReceiveModel::Text).Text(),
              QStringLiteral("[3] \u21A91.0 ms ok\u240A\n[3] \u21A92.0 ms ok\u240A\n"
                             "[3] \u21A93.0 ms ok\u240A\n[5] more\u240A\n"));
}

// A transcript in packet mode has a line per packet, timed by its first byte, with its answer
// time; a raw log keeps every byte as read.
TEST_F(Answering, TheTranscriptHasALinePerPacket) {
    QTemporaryDir dir;
    for (pv::LogFormat format : {pv::LogFormat::Transcript, pv::LogFormat::Raw}) {
        const QString path = dir.filePath(format == pv::LogFormat::Raw ? "raw" : "transcript");
        int error = 0;
        ASSERT_TRUE(e.Log().Start(path, format, &error));
        e.Write(reinterpret_cast<const uint8_t*>("Q"), 1);
        pty.ReadExactly(1);
        now += 12'400;
        const int lines = e.Recv().RecvLineCount;
        pty.Write("A");
        PV_TRY_VERIFY(e.BytesReceived() > 0 && e.Recv().Answers > 0);
        pty.Write("B\n");
        PV_TRY_VERIFY(e.Recv().RecvLineCount == lines + 1);
        ASSERT_EQ(e.Log().Stop(), 0);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> logged = f.readAll().split('\n');
        if (format == pv::LogFormat::Raw) {
            EXPECT_EQ(logged.join('\n'), QByteArray("AB\n"));
        } else {
            ASSERT_EQ(logged.size(), 3);  // TX, RX and the end of the last line
            EXPECT_TRUE(logged[0].endsWith(" TX 51"));
            EXPECT_TRUE(
                logged[1].endsWith(" RX [3] \xE2\x86\xA9"
                                   "12.4 ms 41 42 0A"))
                << logged[1].constData();
        }
        now += 1'000'000;
    }
}

}  // namespace
