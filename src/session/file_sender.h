#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "send_clock.h"

namespace pv {

// Where a file being sent pauses.
struct FilePacing {
    enum Mode { None, EveryBytes, EveryLine };
    static constexpr int kMinPauseMs = 1;
    static constexpr int kMaxPauseMs = 10000;

    Mode mode = None;
    int pauseMs = 10;
    int everyBytes = 64;  // EveryBytes: a pause after each this many bytes
};

// Splits a stream of bytes at the pauses `pacing` asks for. A line ends after LF, or after a
// CR that no LF follows; a pause never falls after the last byte of the file.
class FilePacer {
  public:
    explicit FilePacer(const FilePacing& pacing) : pacing_(pacing) {}
    // How many of the `count` bytes at `bytes` go before the next pause (`count` when none
    // falls within them). Call again with the rest after each pause.
    size_t Run(const uint8_t* bytes, size_t count);
    // Whether Run stopped at a pause (rather than at the end of the bytes given).
    bool PauseDue() const { return pauseDue_; }

  private:
    FilePacing pacing_;
    size_t sincePause_ = 0;
    bool afterCr_ = false;
    bool pauseDue_ = false;
};

// Sends a file's bytes raw on a thread of its own, in order, each once, pausing as paced.
class FileSender : public QObject {
    Q_OBJECT
  public:
    static constexpr int kLineStopped = ETIMEDOUT;
    struct Sink {
        // Returns how many bytes went; fewer ends the send.
        std::function<size_t(const uint8_t*, size_t)> write;
        // Waits while written bytes are still queued for the line, before a pause.
        std::function<void()> drain;
    };
    explicit FileSender(Sink sink, std::shared_ptr<SendClock> clock = {},
                        QObject* parent = nullptr);
    ~FileSender() override;

    // Opens `path` and starts sending it. False with the reason in `error` (an errno value)
    // when it cannot be opened for reading; a send under way is cancelled first.
    bool Start(const QString& path, const FilePacing& pacing, int* error);
    // Stops after the block being written and waits for the thread. Harmless when idle.
    void Cancel();
    bool Running() const { return running_; }
    uint64_t Total() const { return total_; }
    uint64_t Done() const { return done_; }

  signals:
    // The send ended: `error` is 0 when every byte went, the errno of a failed read,
    // ECANCELED after Cancel(), or kLineStopped when the line took no more (Done() says how
    // many went). Delivered on the thread the sender belongs to.
    void finished(int error);

  private:
    // Stops and joins the thread: true when the send was still under way.
    bool EndThread();
    void Run(int fd, FilePacing pacing);

    Sink sink_;
    std::shared_ptr<SendClock> clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> total_{0};
    std::atomic<uint64_t> done_{0};
    std::thread thread_;
};

}  // namespace pv
