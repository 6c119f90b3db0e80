#include "session_log.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "hex_text.h"
#include "receive_model.h"

namespace pv {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The writer wakes early once this much is waiting, so a flood goes out in pieces of this size.
constexpr size_t kBatch = size_t(256) << 10;
// What each of the two buffers holds before it has to grow: a batch and a few polls more.
constexpr size_t kBufferSize = kBatch + (size_t(64) << 10);

// Takes the buffer's memory from the system now: the first write to each fresh page costs a
// page fault, tens of microseconds on a virtual machine, and the buffers are reused for good.
void Prepare(std::string& buffer) {
    buffer.assign(kBufferSize, '\0');
    buffer.clear();
}

// Writes every byte; returns 0 or the errno that stopped it.
int WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

LogFault ClassifyLogError(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return LogFault::DiskFull;
        case EACCES:
        case EPERM:
            return LogFault::Denied;
        case ENOENT:
        case ENOTDIR:
            return LogFault::NoFolder;
        case EROFS:
            return LogFault::ReadOnly;
        case EIO:
        case EBADF:
        case ENODEV:
        case ENXIO:
        case ESTALE:
        case ENOTCONN:
        case EPIPE:
            return LogFault::Gone;
        case SessionLog::kStalled:
            return LogFault::Stalled;
        default:
            return LogFault::Other;
    }
}

// What the window's thread and the writer thread share. The writer holds it for as long as it
// runs, so a writer that a stop left behind on a stalled disk never touches a freed log.
struct SessionLog::Shared {
    std::mutex mutex;
    std::condition_variable wake;      // for the writer: data, a stop or a failure
    std::condition_variable finished;  // for Stop(): the writer is done
    std::string pending;
    SteadyClock::time_point pendingSince;
    bool stopping = false;
    bool done = false;
    int error = 0;
    int fd = -1;
    WriterStats stats;
};

SessionLog::SessionLog(std::chrono::milliseconds flushInterval, QObject* parent)
    : QObject(parent), flushInterval_(flushInterval) {}

SessionLog::~SessionLog() {
    Stop();
}

bool SessionLog::Start(const QString& path, LogFormat format, int* error) {
    Stop();
    // Not blocking in open(): a FIFO nobody reads must not hold up the window.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    // The writer thread may wait in write(); it must never see EAGAIN.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    path_ = path;
    format_ = format;
    const unsigned session = ++session_;
    startMs_ = QDateTime::currentMSecsSinceEpoch();
    startSteady_ = SteadyClock::now();
    stampSecond_ = -1;
    shared_ = std::make_shared<Shared>();
    shared_->fd = fd;
    Prepare(shared_->pending);

    writer_ = std::thread([s = shared_, interval = flushInterval_, this, session] {
        // A FIFO whose reader went away must fail the write, not end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        std::string out;  // swapped with the pending buffer for every write
        Prepare(out);
        std::unique_lock<std::mutex> lock(s->mutex);
        while (s->error == 0) {
            s->wake.wait(lock, [&] { return s->stopping || s->error || !s->pending.empty(); });
            if (!s->stopping) {
                // Data waits at most one interval; a large amount goes out at once.
                s->wake.wait_until(lock, s->pendingSince + interval, [&] {
                    return s->stopping || s->error || s->pending.size() >= kBatch;
                });
            }
            if (s->error != 0 || (s->stopping && s->pending.empty())) {
                break;
            }
            if (s->pending.empty()) {
                continue;
            }
            out.swap(s->pending);
            lock.unlock();
            const auto t0 = SteadyClock::now();
            const int error = WriteAll(s->fd, out);
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - t0)
                    .count();
            out.clear();
            lock.lock();
            ++s->stats.writes;
            s->stats.longestWriteUs = std::max<int64_t>(s->stats.longestWriteUs, us);
            if (error != 0 && s->error == 0) {
                s->error = error;
                // Only while no stop has given up on this writer: the log is still alive.
                QMetaObject::invokeMethod(
                    this, [this, session] { OnWriterFailed(session); }, Qt::QueuedConnection);
            }
        }
        s->pending.clear();
        lock.unlock();
        // A file system may report a failed write only at close (NFS does), and may take its
        // time over it: not under the lock, which a stop needs to give up waiting.
        const int closeError = ::close(s->fd) != 0 && errno != EINTR ? errno : 0;
        lock.lock();
        if (closeError != 0 && s->error == 0) {
            s->error = closeError;
        }
        s->done = true;
        s->finished.notify_all();
    });
    std::lock_guard<std::mutex> entries(entryMutex_);
    on_ = true;
    return true;
}

int SessionLog::Stop() {
    if (!on_) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> entries(entryMutex_);
        on_ = false;
    }
    int error = 0;
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
        shared_->wake.notify_one();
        // A writer already known to be stuck gets no time at all.
        const auto wait = shared_->error == kStalled ? std::chrono::seconds(0) : kStopWait;
        finished = shared_->finished.wait_for(lock, wait, [&] { return shared_->done; });
        if (!finished && shared_->error == 0) {
            shared_->error = kStalled;  // the writer gives up after its current write
        }
        shared_->wake.notify_one();
        error = shared_->error;
    }
    if (finished) {
        writer_.join();
    } else {
        writer_.detach();
    }
    shared_.reset();
    return error;
}

void SessionLog::OnWriterFailed(unsigned session) {
    if (!on_ || session != session_) {
        return;  // stopped meanwhile: Stop() has given the error to its caller
    }
    emit writeFailed(Stop());
}

SessionLog::WriterStats SessionLog::Stats() const {
    if (!shared_) {
        return {};
    }
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->stats;
}

int SessionLog::Fd() const {
    return shared_ ? shared_->fd : -1;
}

void SessionLog::Received(const uint8_t* bytes, size_t count, const std::string& from) {
    std::lock_guard<std::mutex> entries(entryMutex_);
    if (!on_ || count == 0) {
        return;
    }
    if (format_ == LogFormat::Raw) {
        Append(reinterpret_cast<const char*>(bytes), count);
    } else {
        Line("RX", bytes, count, from);
    }
}

void SessionLog::Sent(const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> entries(entryMutex_);
    if (on_ && count > 0 && format_ == LogFormat::Transcript) {
        Line("TX", bytes, count);
    }
}

void SessionLog::Note(const char* text) {
    std::lock_guard<std::mutex> entries(entryMutex_);
    if (!on_ || format_ != LogFormat::Transcript) {
        return;
    }
    Stamp();
    line_ += text;
    line_ += '\n';
    Append(line_.data(), line_.size());
}

// "2026-12-13 05:40:01.123 " into line_.
void SessionLog::Stamp() {
    StampAt(startMs_ +
            std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - startSteady_)
                .count());
}

void SessionLog::StampAt(int64_t ms) {
    const int64_t second = ms / 1000;
    if (second != stampSecond_) {
        stampSecond_ = second;
        stampPrefix_ = QDateTime::fromMSecsSinceEpoch(second * 1000)
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss."))
                           .toLatin1();
    }
    const int milli = static_cast<int>(ms % 1000);
    line_.assign(stampPrefix_.constData(), static_cast<size_t>(stampPrefix_.size()));
    line_ += static_cast<char>('0' + milli / 100);
    line_ += static_cast<char>('0' + milli / 10 % 10);
    line_ += static_cast<char>('0' + milli % 10);
    line_ += ' ';
}

// "2026-12-13 05:40:01.123 RX 41 42 0D"
void SessionLog::Line(const char* direction, const uint8_t* bytes, size_t count,
                      const std::string& from) {
    Stamp();
    line_ += direction;
    if (!from.empty()) {
        line_ += " from ";
        line_ += from;
    }
    AppendBytes(bytes, count);
}

void SessionLog::ReceivedPacket(const uint8_t* bytes, size_t count, int64_t firstMs,
                                int64_t answerUs) {
    std::lock_guard<std::mutex> entries(entryMutex_);
    if (!on_ || format_ != LogFormat::Transcript) {
        return;
    }
    StampAt(firstMs);
    char head[64];
    std::snprintf(head, sizeof head, "RX [%zu]", count);
    line_ += head;
    if (answerUs >= 0) {
        line_ += ' ';
        line_ += ReceiveModel::AnswerText(answerUs).toStdString();
    }
    AppendBytes(bytes, count);
}

void SessionLog::AppendBytes(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const char16_t* cell = HexCell(bytes[i]);
        line_ += ' ';
        line_ += static_cast<char>(cell[0]);
        line_ += static_cast<char>(cell[1]);
    }
    line_ += '\n';
    Append(line_.data(), line_.size());
}

void SessionLog::Append(const char* data, size_t count) {
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->error != 0) {
            return;  // failed: the report is on its way
        }
        if (shared_->pending.size() + count > kMaxPending) {
            shared_->error = kStalled;
            shared_->pending.clear();
            shared_->wake.notify_one();
            report = true;
        } else {
            const bool wasEmpty = shared_->pending.empty();
            shared_->pending.append(data, count);
            // Waking the writer costs a system call: only to start its clock and for a batch.
            if (wasEmpty) {
                shared_->pendingSince = SteadyClock::now();
                shared_->wake.notify_one();
            } else if (shared_->pending.size() >= kBatch &&
                       shared_->pending.size() - count < kBatch) {
                shared_->wake.notify_one();
            }
        }
    }
    if (report) {
        // Not from inside a poll: the window hears of it from its event loop, as of a write
        // failure.
        QMetaObject::invokeMethod(
            this, [this, s = session_] { OnWriterFailed(s); }, Qt::QueuedConnection);
    }
}

}  // namespace pv
