/*
 * A pty pair for serial tests. The constructor opens both ends, puts the slave in raw mode and
 * keeps a slave descriptor, so the port stays usable between opens by the code under test. The
 * test writes and reads the master end as the far side of the line. BackgroundWrite feeds the
 * master on its own thread, and on destruction drains the slave itself until the writer is done.
 */
#include "pty_pair.h"

#include "fd_read.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace pvtest {

PtyPair::PtyPair() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    termios t{};
    tcgetattr(slave, &t);
    // Raw mode lets bytes pass unchanged: no echo, no CR/LF mapping, no line buffering.
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    slaveKeep_ = slave;
    slavePath_ = name;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slaveKeep_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() {
    if (master_ >= 0) {
        close(master_);
    }
    if (slaveKeep_ >= 0) {
        close(slaveKeep_);
    }
}

void PtyPair::Write(const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            throw std::runtime_error("write to pty master failed");
        }
    }
}

unsigned PtyPair::Speed() const {
    termios t{};
    tcgetattr(master_, &t);  // a pty master reports its slave's settings
    return cfgetospeed(&t);
}

void PtyPair::Write(const std::string& text) {
    Write(std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> PtyPair::ReadExactly(size_t count, std::chrono::milliseconds timeout) {
    return ReadExactlyFrom(master_, count, timeout);
}

std::vector<unsigned char> PtyPair::ReadAvailable(std::chrono::milliseconds quiet) {
    std::vector<unsigned char> out;
    unsigned char buf[4096];
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        // Stops at the first gap of `quiet` with nothing new; a steady stream keeps it reading.
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) {
            break;
        }
        ssize_t n = ::read(master_, buf, sizeof buf);
        // A failed or empty read ends the collection with what was gathered.
        if (n <= 0) {
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}

BackgroundWrite::BackgroundWrite(PtyPair& pty, std::vector<unsigned char> bytes)
    : pty_(pty), bytes_(std::move(bytes)), thread_([this] {
          try {
              pty_.Write(bytes_);
          } catch (const std::exception&) {
              // The exception is kept in failed_ so Join can report it, instead of it escaping the
              // thread and terminating the process.
              failed_ = true;
          }
          done_ = true;
      }) {}

BackgroundWrite::~BackgroundWrite() {
    // Reading the slave here makes room in the pty buffer, so a writer blocked on a full master
    // can finish and the join below cannot hang.
    while (thread_.joinable() && !done_) {
        pollfd p{pty_.slaveKeep_, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            unsigned char buf[4096];
            if (::read(pty_.slaveKeep_, buf, sizeof buf) < 0 && errno != EAGAIN && errno != EINTR) {
                break;
            }
        }
    }
    Join();
}

bool BackgroundWrite::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
    return !failed_;
}

}  // namespace pvtest
