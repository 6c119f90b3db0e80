/*
 * Sends a file to a sink on a worker thread, reading it in blocks that a FilePacer splits at pause
 * points. Start opens the file and launches Run. Cancel and the destructor both go through
 * EndThread, which sets cancelled_ under mutex_, wakes any pause wait and joins the thread.
 * running_ is exchanged to false by whichever side ends the send first, so finished is emitted
 * once: by Cancel after a cancel, or queued from the thread otherwise.
 */
#include "file_sender.h"

#include <QFile>
#include <QMetaObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace pv {

namespace {

constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
// One read: big enough that a fast link is not held up by calls.
constexpr size_t kBlock = 16 * 1024;
// One write, at most: a send from the window or a repeat waits for no more than this to go
// out, nor does a cancel (about a second at 9600 baud).
constexpr size_t kWriteBlock = 1024;

}  // namespace

size_t FilePacer::Run(const uint8_t* bytes, size_t count) {
    pauseDue_ = false;
    if (pacing_.mode == FilePacing::None) {
        return count;
    }
    if (pacing_.mode == FilePacing::EveryBytes) {
        // std::max keeps a zero or negative everyBytes from yielding a zero-length chunk forever.
        const size_t every = static_cast<size_t>(std::max(pacing_.everyBytes, 1));
        // Example with everyBytes 64, 40 bytes already sent since the last pause and 100 offered:
        // 24 are taken, sincePause_ reaches 64, and a pause becomes due.
        const size_t take = std::min(count, every - sincePause_);
        sincePause_ += take;
        if (sincePause_ == every) {
            sincePause_ = 0;
            pauseDue_ = true;
        }
        return take;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        // afterCr_ carries across calls, so a CR that ends one chunk and an LF that starts the
        // next still make one line end. For "A\rB", the call returns 2 and the pause falls after
        // "A\r".
        if (afterCr_ && b != kLf) {
            // The CR before this byte ended its line on its own.
            afterCr_ = false;
            pauseDue_ = true;
            return i;
        }
        afterCr_ = b == kCr;
        if (b == kLf) {
            pauseDue_ = true;
            return i + 1;
        }
    }
    return count;
}

FileSender::FileSender(Sink sink, std::shared_ptr<SendClock> clock, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = std::make_shared<SteadySendClock>();
    }
}

FileSender::~FileSender() {
    // No one is told: the listeners may be going too.
    EndThread();
}

bool FileSender::Start(const QString& path, const FilePacing& pacing, int* error) {
    Cancel();
    // O_NOCTTY keeps a terminal device that is opened here from becoming the controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        *error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        *error = EISDIR;
        return false;
    }
    FilePacing held = pacing;
    held.pauseMs = std::clamp(held.pauseMs, FilePacing::kMinPauseMs, FilePacing::kMaxPauseMs);
    // A non-regular file such as a pipe or device has no known size. Its total of 0 also turns off
    // the last-byte test in Run.
    total_ = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    done_ = 0;
    cancelled_ = false;
    running_ = true;
    thread_ = std::thread(&FileSender::Run, this, fd, held);
    return true;
}

void FileSender::Cancel() {
    if (EndThread()) {
        emit finished(ECANCELED);
    }
}

bool FileSender::EndThread() {
    if (!thread_.joinable()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Returns true only when the thread had not already claimed the end itself, so one end is
    // never reported twice.
    return running_.exchange(false);
}

void FileSender::Run(int fd, FilePacing pacing) {
    FilePacer pacer(pacing);
    std::vector<uint8_t> block(kBlock);
    int error = 0;
    auto isCancelled = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return cancelled_;
    };
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        size_t at = 0;
        const size_t got = static_cast<size_t>(n);
        while (at < got) {
            if (isCancelled()) {
                error = ECANCELED;
                break;
            }
            // At most kWriteBlock bytes per write, so the cancel check comes around often.
            const size_t take = pacer.Run(block.data() + at, std::min(got - at, kWriteBlock));
            if (take > 0) {
                const size_t went = sink_.write(block.data() + at, take);
                done_ += went;
                // A short write means the line took no more bytes.
                if (went < take) {
                    error = kLineStopped;
                    break;
                }
                at += take;
            }
            // done_ < total_ skips the pause after the last byte of a regular file. Draining first
            // makes the pause start once the bytes have left the line queue.
            if (pacer.PauseDue() && (total_ == 0 || done_ < total_)) {
                if (sink_.drain) {
                    sink_.drain();
                }
                std::unique_lock<std::mutex> lock(mutex_);
                clock_->WaitUntil(wake_, lock,
                                  clock_->Now() + std::chrono::milliseconds(pacing.pauseMs),
                                  [this] { return cancelled_; });
            }
        }
        if (error != 0) {
            break;
        }
    }
    ::close(fd);
    if (error == ECANCELED) {
        return;  // Cancel() reports it
    }
    // Loses to EndThread when a cancel raced the end, and then stays silent.
    if (running_.exchange(false)) {
        QMetaObject::invokeMethod(
            this, [this, error] { emit finished(error); }, Qt::QueuedConnection);
    }
}

}  // namespace pv
