// The program-wide list of packets: order across windows, its bounds, and its text and CSV.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>

#include "views/timeline.h"

namespace pv {
namespace {

TimelineEntry Entry(int64_t us, int window, const QByteArray& bytes = "x") {
    TimelineEntry e;
    e.firstUs = us;
    e.window = window;
    e.bytes = bytes;
    return e;
}

// "window:µs" for each entry, in order.
QString Order(const Timeline& t) {
    QStringList out;
    for (int i = 0; i < t.Count(); ++i) {
        out << QStringLiteral("%1:%2").arg(t.At(i).window).arg(t.At(i).firstUs);
    }
    return out.join(QLatin1Char(' '));
}

TEST(Timeline, LateEntriesOfAnotherWindowTakeTheirPlaceByTime) {
    Timeline t;
    // Window 2's packets reach the list after later ones of window 1, in one batch and in the
    // next; equal times keep the order they came in.
    t.Add(Entry(1000, 1));
    t.Add(Entry(5000, 1));
    t.Add(Entry(3000, 2));
    t.Add(Entry(5000, 2));
    EXPECT_EQ(t.Merge(), 0);
    EXPECT_EQ(Order(t), "1:1000 2:3000 1:5000 2:5000");

    t.Add(Entry(9000, 1));
    t.Add(Entry(4000, 2));
    EXPECT_EQ(t.Merge(), 2);  // the first entry that moved
    EXPECT_EQ(Order(t), "1:1000 2:3000 2:4000 1:5000 2:5000 1:9000");

    t.Add(Entry(9500, 2));
    EXPECT_EQ(t.Merge(), 6);  // only appended
    EXPECT_EQ(t.Merge(), 7);  // nothing new
    EXPECT_FALSE(t.HasPending());
}

TEST(Timeline, KeepsTheNewestWithinItsBounds) {
    Timeline t;
    const int extra = 5;
    for (int i = 0; i < Timeline::kMaxEntries + extra; ++i) {
        t.Add(Entry(i, 1 + i % 2));
    }
    t.Merge();
    EXPECT_EQ(t.Excess(), extra);
    t.DropOldest(t.Excess());
    ASSERT_EQ(t.Count(), Timeline::kMaxEntries);
    EXPECT_EQ(t.At(0).firstUs, extra);
    EXPECT_EQ(t.At(t.Count() - 1).firstUs, Timeline::kMaxEntries + extra - 1);

    // Long packets are bounded by their bytes, the newest kept whatever its size.
    Timeline small(10, 100);
    for (int i = 0; i < 4; ++i) {
        small.Add(Entry(i, 1, QByteArray(40, 'a')));
    }
    small.Settle();
    EXPECT_EQ(Order(small), "1:2 1:3");
    small.Add(Entry(9, 1, QByteArray(500, 'b')));
    small.Settle();
    EXPECT_EQ(Order(small), "1:9");
}

TEST(Timeline, CsvFieldsAreQuotedWhereTheyNeedIt) {
    const struct {
        QString field, written;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\n", "\"line\n\""},
        {"\u00b5s \u6e29\u5ea6", "\u00b5s \u6e29\u5ea6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Timeline::CsvField(c.field), c.written) << c.field.toStdString();
    }
}

TEST(Timeline, WritesCsvAndCopiesRows) {
    // Times in local time, as the rows show them.
    const int64_t us =
        QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 8)).toMSecsSinceEpoch() * 1000 + 9;
    Timeline t;
    TimelineEntry answer = Entry(us, 2, QByteArray("a,\"b\"\r\n", 7));
    answer.answerUs = 12345;
    t.Add(answer);
    TimelineEntry sent = Entry(us + 1, 1, QByteArray("\x01\xff", 2));
    sent.direction = TimelineEntry::Sent;
    t.Add(sent);
    t.Settle();

    QBuffer file;
    file.open(QIODevice::WriteOnly);
    ASSERT_TRUE(t.WriteCsv(file));
    EXPECT_EQ(file.data(),
              "time,window,direction,length,bytes,answer_ms,text\r\n"
              "2026-03-04 05:06:07.008009,2,received,7,61 2C 22 62 22 0D 0A,12.345,"
              "\"a,\"\"b\"\"..\"\r\n"
              "2026-03-04 05:06:07.008010,1,sent,2,01 FF,,..\r\n");

    EXPECT_EQ(t.RowsText({1, 0}, "RX", "TX"),
              "05:06:07.008010\t1\tTX\t2\t01 FF\t\t..\n"
              "05:06:07.008009\t2\tRX\t7\t61 2C 22 62 22 0D 0A\t12.3 ms\ta,\"b\"..\n");

    QBuffer closed;  // not open: every write fails
    EXPECT_FALSE(t.WriteCsv(closed));
}

}  // namespace
}  // namespace pv
