#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pv {

enum class LogFormat {
    Raw,         // every received byte as it came, nothing added
    Transcript,  // one timestamped line per poll that brought data and per send
};

// Why a log could not be created or written, as the user is told. Other stays last: the texts
// of the others are kept in this order.
enum class LogFault { DiskFull, Denied, NoFolder, ReadOnly, Gone, Stalled, Other };

// The user-facing reason for an error number (errno, or SessionLog::kStalled).
LogFault ClassifyLogError(int error);

// Captures the session to a file, whether or not a link is open. The window's thread only
// formats and appends to a buffer; a writer thread of the log's own hands the buffer to the
// file at least once a second, so neither a poll nor a send ever waits on the disk.
class SessionLog : public QObject {
    Q_OBJECT
  public:
    // Error number for a disk that hangs or crawls: the writer fell kMaxPending bytes behind
    // (logging stops rather than let memory grow without bound), or did not finish within
    // kStopWait of a stop (the window is not held up; the writer finishes on its own).
    static constexpr int kStalled = -1;
    static constexpr size_t kMaxPending = size_t(64) << 20;
    static constexpr std::chrono::seconds kStopWait{3};

    explicit SessionLog(std::chrono::milliseconds flushInterval = std::chrono::seconds(1),
                        QObject* parent = nullptr);
    ~SessionLog() override;  // stops, so the file is complete when the program ends
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Creates the file, or empties an existing one (the caller has asked the user). False with
    // the reason in `error` (an errno value) when the file cannot be opened for writing.
    bool Start(const QString& path, LogFormat format, int* error);
    // Writes out what is buffered and closes the file. Returns 0, or the error that ended the
    // writing early (the file then misses the data from that point on). Harmless when off.
    int Stop();
    bool IsOn() const { return on_; }
    const QString& Path() const { return path_; }
    LogFormat Format() const { return format_; }

    // What a poll delivered and what a send handed to the link. Either may come from any
    // thread (timed sends have one of their own); each entry is whole and in call order.
    // `from` names the sender, on a link with several ("RX from 192.168.1.7:40312 41 42").
    void Received(const uint8_t* bytes, size_t count, const std::string& from = {});
    void Sent(const uint8_t* bytes, size_t count);
    // In a transcript, a packet of the receive model as one line: the time of its first byte
    // (`firstMs`, ms since the epoch), "RX", its length, its answer time when it has one
    // (`answerUs` >= 0) and its bytes. A raw log takes its bytes through Received().
    void ReceivedPacket(const uint8_t* bytes, size_t count, int64_t firstMs, int64_t answerUs);
    // A line of its own in a transcript, such as "2026-12-13 05:40:01.123 -- link lost";
    // a raw log takes nothing, as it holds received bytes only.
    void Note(const char* text);

    // Measurements of the writer: how many writes it made and how long the longest took, in µs.
    struct WriterStats {
        uint64_t writes = 0;
        int64_t longestWriteUs = 0;
    };
    WriterStats Stats() const;
    // The file's descriptor while on, so a test can make it go bad under the writer.
    int Fd() const;

  signals:
    // Writing failed and logging has stopped; `error` as Stop() returns it. Emitted on the
    // thread the log belongs to (the window's), never for a log the caller has already stopped.
    void writeFailed(int error);

  private:
    struct Shared;
    void Stamp();
    void StampAt(int64_t ms);
    // The bytes as hex after the line begun, and the line's end.
    void AppendBytes(const uint8_t* bytes, size_t count);
    void Line(const char* direction, const uint8_t* bytes, size_t count,
              const std::string& from = {});
    void Append(const char* data, size_t count);
    void OnWriterFailed(unsigned session);

    const std::chrono::milliseconds flushInterval_;
    // Held for each entry and while on_ changes, so an entry never meets a log half started
    // or stopped.
    std::mutex entryMutex_;
    bool on_ = false;
    QString path_;
    LogFormat format_ = LogFormat::Raw;
    unsigned session_ = 0;  // tells a late failure report of an earlier log from this one's
    std::shared_ptr<Shared> shared_;  // the writer thread holds it too, as long as it runs
    std::thread writer_;

    // Transcript time stamps: wall-clock time at the start plus the steady clock since, so a
    // clock set back never makes a transcript run backwards. The text of the current second
    // is made once per second.
    int64_t startMs_ = 0;
    std::chrono::steady_clock::time_point startSteady_;
    int64_t stampSecond_ = -1;
    QByteArray stampPrefix_;
    std::string line_;
};

}  // namespace pv
