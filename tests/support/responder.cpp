/*
 * A far-end responder that runs Serve on its own thread. It splits what it reads into requests,
 * asks answer_ for each reply, and writes the reply after its delay, timed from the read that
 * completed the request. Requests, written bytes and measured delays are kept under mutex_, so the
 * test can read them while the thread runs. A self-pipe wakes the thread's poll so the destructor
 * can stop it and join.
 */
#include "responder.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pvtest {

namespace {

// Writes every byte, waiting on POLLOUT up to 100 ms while the descriptor is full; false on any
// other error.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Responder::Responder(int fd, Answer answer, std::function<void()> vanish, size_t requestLength)
    : Responder([fd] { return fd; }, std::move(answer), std::move(vanish), requestLength) {}

Responder::Responder(std::function<int()> connect, Answer answer, std::function<void()> vanish,
                     size_t requestLength)
    : answer_(std::move(answer)), requestLength_(requestLength), vanish_(std::move(vanish)) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        wake_[0] = wake_[1] = -1;
    }
    // connect runs on the thread, so a constructor given an accept call does not block the test.
    thread_ = std::thread([this, connect = std::move(connect)] {
        const int fd = connect();
        if (fd >= 0) {
            Serve(fd);
        }
    });
}

Responder::~Responder() {
    stop_ = true;
    if (wake_[1] >= 0) {
        // A byte in the pipe wakes the poll in Serve even when the far side sends nothing.
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
    }
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void Responder::Serve(int fd) {
    std::string line;
    char buffer[4096];
    while (!stop_) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // A stop is honoured before any pending data is read.
        if (p[1].revents != 0 || stop_) {
            return;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            return;  // the other side is gone
        }
        // One timestamp per read: when one read holds several requests, all their delays count
        // from the same moment.
        const Clock::time_point read = Clock::now();
        for (ssize_t i = 0; i < n; ++i) {
            // Fixed length: with requestLength_ 4, the bytes "ABCDEF" give the request "ABCD" and
            // keep "EF" for the next. In CR mode the CR is dropped and ends the request.
            if (requestLength_ > 0) {
                line += buffer[i];
                if (line.size() < requestLength_) {
                    continue;
                }
            } else if (buffer[i] != '\r') {
                line += buffer[i];
                continue;
            }
            const Reply reply = answer_(line);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(line);
            }
            line.clear();
            // The request is recorded before vanish_ runs, so the test sees the request that made
            // the far end go away.
            if (reply.vanish) {
                vanish_();
                return;
            }
            if (reply.bytes.empty()) {
                continue;
            }
            // A busy wait for the last stretch: a sleep alone may overshoot by a scheduler tick.
            const Clock::time_point due = read + reply.delay;
            // Only a wait longer than 2 ms sleeps, and only until 1 ms before due; the spin covers
            // the rest.
            if (due - Clock::now() > std::chrono::milliseconds(2)) {
                std::this_thread::sleep_until(due - std::chrono::milliseconds(1));
            }
            while (Clock::now() < due) {
            }
            // The time is taken before the write, so the measured delay leaves out how long
            // writing took.
            const Clock::time_point sent = Clock::now();
            if (!WriteAll(fd, reply.bytes)) {
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            written_ += reply.bytes;
            delaysUs_.push_back(std::chrono::duration<double, std::micro>(sent - read).count());
        }
    }
}

std::vector<std::string> Responder::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::string Responder::Written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

std::vector<double> Responder::AnswerDelaysUs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delaysUs_;
}

}  // namespace pvtest
