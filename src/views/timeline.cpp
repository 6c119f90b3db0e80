/*
 * Keeps every window's packets in order of their first bytes and formats them for the list, the
 * clipboard and CSV files. Add() only queues into pending_. Merge() sorts the queue and splices it
 * into entries_ by time, Excess() and DropOldest() trim the oldest entries against the entry and
 * byte bounds, and Settle() runs them in that order. bytes_ follows entries_ through Merge,
 * DropOldest and Clear. Cell, RowsText and WriteCsv read merged entries only, never the queue.
 */
#include "timeline.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <iterator>

#include "hex_text.h"

namespace pv {

namespace {

// Compares the time alone, so entries with equal times count as neither earlier, and the stable
// sort and the merge keep their order.
bool Earlier(const TimelineEntry& a, const TimelineEntry& b) {
    return a.firstUs < b.firstUs;
}

// The microseconds within the second as six digits, kept positive before the epoch: for us = -1,
// -1 % 1000000 is -1 in C++, and adding 1000000 then taking the remainder again gives 999999.
QString MicroDigits(int64_t us) {
    return QStringLiteral("%1").arg(static_cast<int>(((us % 1000000) + 1000000) % 1000000), 6, 10,
                                    QLatin1Char('0'));
}

// A whole second of local time, cut at the second and followed by its microseconds.
QString LocalTime(int64_t us, const QString& format) {
    // Rounds down rather than toward zero, so the second shown agrees with MicroDigits: us = -1
    // gives (-1 - 999) / 1000 = -1 ms, not 0.
    const int64_t ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    return QDateTime::fromMSecsSinceEpoch(ms).toString(format) + QLatin1Char('.') + MicroDigits(us);
}

}  // namespace

void Timeline::Add(TimelineEntry entry) {
    pending_.push_back(std::move(entry));
}

int Timeline::Merge() {
    const int before = Count();
    if (pending_.empty()) {
        return before;
    }
    // Stable: entries with the same time keep the order they came in.
    std::stable_sort(pending_.begin(), pending_.end(), Earlier);
    for (const TimelineEntry& e : pending_) {
        // Counted before the splice, since these entries move into entries_ below.
        bytes_ += e.bytes.size();
    }
    // Late entries are usually only a little late: only the tail after the first of them moves.
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), pending_.front(), Earlier);
    const int first = static_cast<int>(at - entries_.begin());
    std::vector<TimelineEntry> tail(std::make_move_iterator(at),
                                    std::make_move_iterator(entries_.end()));
    entries_.erase(entries_.begin() + first, entries_.end());
    // On equal times std::merge takes the tail's entry first, so entries already kept stay ahead
    // of new ones with the same time.
    std::merge(std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()),
               std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()),
               std::back_inserter(entries_), Earlier);
    pending_.clear();
    return first;
}

int Timeline::Excess() const {
    // Starts with the entries over the count bound, takes their bytes off, then drops more from
    // the front while the bytes still exceed maxBytes_. With five 10-byte entries, maxEntries_ 3
    // and maxBytes_ 15: excess starts at 2 with 30 bytes, grows to 3 (20 bytes) and 4 (10 bytes),
    // and returns 4.
    int excess = std::max(0, Count() - maxEntries_);
    int64_t bytes = bytes_;
    for (int i = 0; i < excess; ++i) {
        bytes -= At(i).bytes.size();
    }
    // The newest entry stays whatever its size.
    while (bytes > maxBytes_ && excess < Count() - 1) {
        bytes -= At(excess).bytes.size();
        ++excess;
    }
    return excess;
}

void Timeline::DropOldest(int count) {
    // Clamped so a count above Count() never pops an empty deque.
    count = std::min(count, Count());
    for (int i = 0; i < count; ++i) {
        bytes_ -= entries_.front().bytes.size();
        entries_.pop_front();
    }
}

void Timeline::Settle() {
    // Merging first lets the new entries count toward the bounds. The index Merge returns is
    // dropped here.
    Merge();
    DropOldest(Excess());
}

void Timeline::Clear() {
    entries_.clear();
    pending_.clear();
    bytes_ = 0;
}

QString Timeline::TimeText(int64_t us) {
    return LocalTime(us, QStringLiteral("HH:mm:ss"));
}

QString Timeline::AnswerText(int64_t us) {
    if (us < 0) {
        return {};
    }
    // 12400 µs gives "12.4 ms".
    return QString::number(static_cast<double>(us) / 1000.0, 'f', 1) + QStringLiteral(" ms");
}

QString Timeline::PrintableText(const QByteArray& bytes) {
    // Starts as all dots and overwrites the bytes 0x20 to 0x7E: bytes 41 0D give "A.".
    QString text(bytes.size(), QLatin1Char('.'));
    for (int i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b >= 0x20 && b < 0x7F) {
            text[i] = QLatin1Char(static_cast<char>(b));
        }
    }
    return text;
}

QString Timeline::Cell(int i, int column, const QString& received, const QString& sent) const {
    const TimelineEntry& e = At(i);
    switch (column) {
        case Time:
            return TimeText(e.firstUs);
        case Window:
            return QString::number(e.window);
        case Direction:
            return e.direction == TimelineEntry::Sent ? sent : received;
        case Length:
            return QString::number(e.bytes.size());
        case Bytes:
            return FormatHexLine(e.bytes).trimmed();
        case Text:
            return PrintableText(e.bytes);
        case Answer:
            return AnswerText(e.answerUs);
        default:
            return {};
    }
}

QString Timeline::RowsText(const std::vector<int>& rows, const QString& received,
                           const QString& sent) const {
    QString text;
    QStringList cells;
    for (int row : rows) {
        cells.clear();
        for (int c = 0; c < ColumnCount; ++c) {
            // Columns go in enum order, the same order WriteCsv uses.
            cells << Cell(row, c, received, sent);
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

QString Timeline::CsvField(const QString& field) {
    // Quoting is needed only for a comma, a quote, CR or LF; inner quotes are doubled, so a"b
    // becomes "a""b".
    static const QString kSpecial = QStringLiteral(",\"\r\n");
    if (std::none_of(field.begin(), field.end(), [](QChar c) { return kSpecial.contains(c); })) {
        return field;
    }
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool Timeline::WriteCsv(QIODevice& out) const {
    // The file is data for other programs: the same names and words in every language.
    QByteArray chunk = "time,window,direction,length,bytes,answer_ms,text\r\n";
    QStringList fields;
    for (int i = 0; i < Count(); ++i) {
        const TimelineEntry& e = At(i);
        // The answer is in ms with three decimals (12400 µs gives 12.400), empty for -1, and the
        // date is in the time so rows from different days stay apart.
        fields = {LocalTime(e.firstUs, QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  QString::number(e.window),
                  e.direction == TimelineEntry::Sent ? QStringLiteral("sent")
                                                     : QStringLiteral("received"),
                  QString::number(e.bytes.size()),
                  FormatHexLine(e.bytes).trimmed(),
                  e.answerUs < 0
                      ? QString()
                      : QString::number(static_cast<double>(e.answerUs) / 1000.0, 'f', 3),
                  PrintableText(e.bytes)};
        for (QString& f : fields) {
            f = CsvField(f);
        }
        chunk += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
        // Writes in pieces of at least 64 KiB so the whole file is never held at once; a short
        // write stops at once with false.
        if (chunk.size() >= 1 << 16) {
            if (out.write(chunk) != chunk.size()) {
                return false;
            }
            chunk.clear();
        }
    }
    // Writes what is left; with no entries this is the header alone.
    return out.write(chunk) == chunk.size();
}

}  // namespace pv
