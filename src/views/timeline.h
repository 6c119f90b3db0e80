#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

class QIODevice;

namespace pv {

// One packet of one window, as the timeline lists it.
struct TimelineEntry {
    enum Direction { Received = 0, Sent = 1 };

    int64_t firstUs = 0;  // when its first byte was read (or written), µs since the epoch
    int window = 1;
    Direction direction = Received;
    QByteArray bytes;
    int64_t answerUs = -1;  // from the last byte sent to its first byte; -1 for none
};

// The packets of every window in the order of their first bytes, the newest kept up to a
// bound. Windows hand in their packets as they end, so one window's packet may come after a
// later one of another window: it takes its place by time. New entries wait until Merge(),
// which the owner runs at its own pace, so a list shown on screen changes in batches.
class Timeline {
  public:
    static constexpr int kMaxEntries = 100000;
    // Bytes of all entries kept together: 100,000 packets of the longest kind would otherwise
    // hold 400 MB.
    static constexpr int64_t kMaxBytes = 64 * 1024 * 1024;

    explicit Timeline(int maxEntries = kMaxEntries, int64_t maxBytes = kMaxBytes)
        : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

    void Add(TimelineEntry entry);
    bool HasPending() const { return !pending_.empty(); }
    int PendingCount() const { return static_cast<int>(pending_.size()); }
    // Puts the entries added since the last merge in their places; returns the index of the
    // first entry that moved or came in (Count() before the merge when none did).
    int Merge();
    // How many of the oldest entries are over the bounds.
    int Excess() const;
    void DropOldest(int count);
    // Merge() and DropOldest(Excess()).
    void Settle();
    void Clear();

    int Count() const { return static_cast<int>(entries_.size()); }
    const TimelineEntry& At(int i) const { return entries_[static_cast<size_t>(i)]; }

    // The columns, in the order the list and the files have them.
    enum Column { Time, Window, Direction, Length, Bytes, Answer, Text, ColumnCount };
    // What entry `i` shows in `column`; the direction in the words given.
    QString Cell(int i, int column, const QString& received, const QString& sent) const;
    // Rows as text for the clipboard: the cells split by tabs, a line each.
    QString RowsText(const std::vector<int>& rows, const QString& received,
                     const QString& sent) const;
    // Writes every entry as CSV: a header row, then a row each, fields quoted where they need
    // it, UTF-8, CRLF line ends. False when the device failed.
    bool WriteCsv(QIODevice& out) const;

    // "10:36:08.123456", local time.
    static QString TimeText(int64_t us);
    // "12.4 ms"; empty for none.
    static QString AnswerText(int64_t us);
    // The bytes as printable ASCII, every other byte as '.'.
    static QString PrintableText(const QByteArray& bytes);
    // One CSV field as RFC 4180 writes it.
    static QString CsvField(const QString& field);

  private:
    int maxEntries_;
    int64_t maxBytes_;
    std::deque<TimelineEntry> entries_;
    std::vector<TimelineEntry> pending_;
    int64_t bytes_ = 0;  // of entries_
};

}  // namespace pv
