/*
 * Loopback TCP fixtures for net links. BindLoopback gives each socket a port the system picks.
 * LoopbackServer listens and serves one accepted client at a time. SilentListener fills its accept
 * queue so that later connects hang until Answer drains it. RefusingPort yields a port whose
 * socket is already closed. Both classes use WaitFor, a poll against a deadline, and each owns its
 * descriptors and closes them in its destructor.
 */
#include "loopback_server.h"

#include "fd_read.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace pvtest {

namespace {

bool WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, events, 0};
        // A deadline already passed becomes a zero timeout, so poll still checks once instead of
        // getting a negative, endless wait; after EINTR the loop retries with the time left.
        int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        return r > 0;
    }
}

}  // namespace

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

int BindLoopback(uint16_t& port, int type) {
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in a = LoopbackAddress(0);
    socklen_t size = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("bind to loopback failed");
    }
    port = ntohs(a.sin_port);
    return fd;
}

bool ConnectLoopback(int fd, uint16_t port) {
    const sockaddr_in a = LoopbackAddress(port);
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

LoopbackServer::LoopbackServer() {
    listener_ = BindLoopback(port_);
    if (::listen(listener_, 4) != 0) {
        ::close(listener_);
        throw std::runtime_error("listen failed");
    }
}

LoopbackServer::~LoopbackServer() {
    CloseClient();
    ::close(listener_);
}

bool LoopbackServer::Accept(std::chrono::milliseconds timeout) {
    if (!WaitFor(listener_, POLLIN, timeout)) {
        return false;
    }
    // The old client is closed only once a new one is waiting, so an Accept that times out leaves
    // the old connection in place.
    CloseClient();
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ >= 0;
}

bool LoopbackServer::Send(const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE that
        // would end the test process.
        ssize_t n = ::send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

bool LoopbackServer::Send(const std::string& text) {
    return Send(std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> LoopbackServer::ReadExactly(size_t count,
                                                       std::chrono::milliseconds timeout) {
    return ReadExactlyFrom(client_, count, timeout);
}

void LoopbackServer::CloseClient() {
    if (client_ >= 0) {
        ::close(client_);
        client_ = -1;
    }
}

void LoopbackServer::ResetClient() {
    if (client_ >= 0) {
        // Linger on with a zero timeout makes close discard unsent data and send RST instead of
        // FIN.
        linger l{1, 0};
        ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        CloseClient();
    }
}

SilentListener::SilentListener() {
    listener_ = BindLoopback(port_);
    if (::listen(listener_, 0) != 0) {
        ::close(listener_);
        throw std::runtime_error("listen failed");
    }
    // Connect clients that are never accepted until one no longer completes: from then on
    // the queue is full and the listener drops every new SYN.
    sockaddr_in a = LoopbackAddress(port_);
    // At most 8 fillers are tried; if each one connects, the queue never filled and the
    // constructor throws.
    for (int i = 0; i < 8; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            break;
        }
        fillers_.push_back(fd);
        // An immediate connect means the queue still had room; EINPROGRESS means the handshake is
        // pending, and the wait below shows whether it finishes.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            continue;
        }
        if (errno != EINPROGRESS) {
            break;
        }
        if (!WaitFor(fd, POLLOUT, std::chrono::milliseconds(200))) {
            return;  // this one hangs: the queue is full
        }
    }
    // No destructor runs for a constructor that throws, so the descriptors are released here
    // first.
    Release();
    throw std::runtime_error("could not fill the accept queue");
}

SilentListener::~SilentListener() {
    Release();
}

void SilentListener::Answer() {
    for (int fd : fillers_) {
        ::close(fd);
    }
    fillers_.clear();
    // The accepted sockets are closed at once; the listener stays to take the next client.
    while (WaitFor(listener_, POLLIN, std::chrono::milliseconds(0))) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            break;
        }
        ::close(fd);
    }
}

void SilentListener::Release() {
    for (int fd : fillers_) {
        ::close(fd);
    }
    fillers_.clear();
    if (listener_ >= 0) {
        ::close(listener_);
    }
    listener_ = -1;
}

uint16_t RefusingPort() {
    // Binding and closing at once leaves a port that nothing listens on; another socket could
    // still take it later.
    uint16_t port = 0;
    ::close(BindLoopback(port));
    return port;
}

}  // namespace pvtest
