/*
 * Runs socat as a child that joins two raw ptys, whose links sit at fixed paths in the given
 * folder, and holds the far pty open so tests can play the device's other end. Start calls Stop
 * first, so it can be called again to bring the pair back. Stop closes the far end, terminates and
 * reaps socat, and unlinks both paths. Write and Read work on the non-blocking far descriptor and
 * wait with poll.
 */
#include "socat_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace pvtest {

SocatPty::SocatPty(const std::string& folder)
    : device_(folder + "/ttyV0"), farPath_(folder + "/ttyV0.far") {}

SocatPty::~SocatPty() {
    Stop();
}

bool SocatPty::Start() {
    Stop();
    pid_ = ::fork();
    if (pid_ == 0) {
        const std::string a = "pty,rawer,link=" + device_;
        const std::string b = "pty,rawer,link=" + farPath_;
        ::execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) {
        return false;
    }
    // socat makes the links once both ptys exist; bounded wait on that condition.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat st {};
    // stat follows the links, so success means the ptys behind both links exist.
    while (::stat(device_.c_str(), &st) != 0 || ::stat(farPath_.c_str(), &st) != 0) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal. With O_NONBLOCK,
    // the loops below wait through poll instead of blocking.
    far_ = ::open(farPath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (far_ < 0) {
        return false;
    }
    // Raw mode on the far end passes bytes unchanged, without echo or line editing.
    termios t{};
    ::tcgetattr(far_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(far_, TCSANOW, &t);
    return true;
}

void SocatPty::Stop() {
    if (far_ >= 0) {
        ::close(far_);
        far_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    // socat removes its links as it ends; a killed one may leave them behind.
    ::unlink(device_.c_str());
    ::unlink(farPath_.c_str());
}

void SocatPty::Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(far_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{far_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

std::string SocatPty::Read(size_t count) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.size() < count && std::chrono::steady_clock::now() < end) {
        pollfd p{far_, POLLIN, 0};
        if (::poll(&p, 1, 100) == 1) {
            char buf[4096];
            // Each read takes up to 4096 bytes, so the result can be longer than count. After 5 s
            // it holds whatever came, which may be fewer.
            const ssize_t n = ::read(far_, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, static_cast<size_t>(n));
            }
        }
    }
    return out;
}

}  // namespace pvtest
