#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

#include "session/session_engine.h"
#include "support/pty_pair.h"
#include "support/wait.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A stream of `size` bytes, each from `first` to `first` + 63: two such streams share none.
Bytes Stream(size_t size, unsigned char first) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(first + (i * 7 + i / 64) % 64);
    }
    return bytes;
}

// Two engines in one thread, each on a pty of its own, both streaming at once: each shows,
// hands on and counts exactly its own bytes, in order, and both are polled all along.
TEST(TwoEngines, EachShowsExactlyItsOwnBytesWhileBothStream) {
    pvtest::PtyPair ptys[2];
    pv::SessionEngine engines[2];
    QByteArray got[2];
    std::string order;  // which engine each poll that brought bytes belonged to
    for (int i = 0; i < 2; ++i) {
        QObject::connect(&engines[i], &pv::SessionEngine::received, [&, i](const QByteArray& b) {
            got[i] += b;
            order += static_cast<char>('0' + i);
        });
        engines[i].Open(pv::SerialTarget{ptys[i].SlavePath(), "115200,n,8,1"});
        ASSERT_TRUE(engines[i].IsOpen());
    }
    const Bytes streams[2] = {Stream(200000, 0x20), Stream(200000, 0x80)};
    {
        pvtest::BackgroundWrite a(ptys[0], streams[0]);
        pvtest::BackgroundWrite b(ptys[1], streams[1]);
        PV_TRY_VERIFY_T(static_cast<size_t>(got[0].size()) == streams[0].size() &&
                            static_cast<size_t>(got[1].size()) == streams[1].size(),
                        30000);
        EXPECT_TRUE(a.Join());
        EXPECT_TRUE(b.Join());
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(got[i] == QByteArray(reinterpret_cast<const char*>(streams[i].data()),
                                         static_cast<int>(streams[i].size())));
        EXPECT_EQ(engines[i].BytesReceived(), streams[i].size());
        // The text view holds its last lines of this stream alone.
        const QString text = engines[i].Recv().Lines(pv::ReceiveModel::Text).Text();
        for (QChar c : text) {
            if (c != QLatin1Char('\n')) {
                EXPECT_EQ(c.unicode() >= 0x80, i == 1) << c.unicode();
            }
        }
    }
    // Neither stream waited for the other to end: their polls alternate along the way.
    const size_t lastOfFirst = order.find_last_of('0');
    const size_t lastOfSecond = order.find_last_of('1');
    EXPECT_LT(order.find('1'), lastOfFirst);
    EXPECT_LT(order.find('0'), lastOfSecond);
    EXPECT_GT(order.size(), 20u);
}

}  // namespace
