#include "net_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "fd_io.h"

namespace pv {

namespace {

// Waits up to `timeout` for a connect under way to end, either way; 0 when it did, otherwise
// ETIMEDOUT or the reason the wait failed, as an errno.
int WaitForConnect(int fd, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) {
            left = std::chrono::milliseconds(0);
        }
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) {
            continue;  // a signal cut the wait short: wait out what remains of it
        }
        if (r < 0) {
            return errno;
        }
        return r == 0 ? ETIMEDOUT : 0;
    }
}

OpenFailure ConnectFailure(int error, const std::string& ip, uint16_t port,
                           std::chrono::milliseconds waited) {
    using Kind = OpenFailure::Kind;
    OpenFailure f;
    f.error = error;
    f.address = ip;
    f.port = port;
    switch (error) {
        case ECONNREFUSED:
            f.kind = Kind::Refused;
            break;
        case ETIMEDOUT:
            f.kind = Kind::NoAnswer;
            f.waitedMs = static_cast<long>(waited.count());
            break;
        case EHOSTUNREACH:
            f.kind = Kind::HostUnreachable;
            break;
        case ENETUNREACH:
        case ENETDOWN:
            f.kind = Kind::NetworkDown;
            break;
        default:
            f.kind = Kind::System;
    }
    return f;
}

}  // namespace

std::optional<uint16_t> ParseNetPort(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535) {
            return std::nullopt;
        }
    }
    if (value == 0) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

uint32_t ParseNetAddress(const std::string& text) {
    return static_cast<uint32_t>(::inet_addr(text.c_str()));
}

bool ReadableNetAddress(const std::string& text) {
    // inet_addr answers an unreadable text with the broadcast address: only the text that
    // really names it may go on to a connect.
    return ParseNetAddress(text) != INADDR_NONE || text == "255.255.255.255";
}

OpenFailure NetTargetFault(const std::string& address, const std::string& port) {
    OpenFailure failure;
    if (!ReadableNetAddress(address)) {
        failure.kind = OpenFailure::Kind::BadAddress;
        failure.address = address;
    } else if (!ParseNetPort(port)) {
        failure.kind = OpenFailure::Kind::BadPort;
        failure.address = address;
        failure.portText = port;
    }
    return failure;
}

NetLink::~NetLink() {
    Close();
}

bool NetLink::Open(const std::string& ip, const std::string& port) {
    target_ = NetTarget{ip, port};
    OpenStep step = StartOpen();
    while (step == OpenStep::Pending) {
        const int error = WaitForConnect(sock_, connectTimeout_);
        if (error == ETIMEDOUT) {
            GiveUpOpen();
            return false;
        }
        step = error == 0 ? FinishOpen() : Fail(error);
    }
    return step == OpenStep::Opened;
}

OpenStep NetLink::StartOpen() {
    Close();
    const std::string& ip = target_.address;
    failure_ = NetTargetFault(ip, target_.tcpPort);
    if (failure_.kind != OpenFailure::Kind::None) {
        return OpenStep::Failed;
    }
    const uint32_t address = ParseNetAddress(ip);
    address_ = ip;
    port_ = *ParseNetPort(target_.tcpPort);
    connectStarted_ = std::chrono::steady_clock::now();

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        failure_.kind = OpenFailure::Kind::System;
        failure_.error = errno;
        failure_.address = ip;
        failure_.port = port_;
        return OpenStep::Failed;
    }
    sock_ = fd;
    hungUp_ = false;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port_);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        return OpenStep::Opened;
    }
    // EINTR leaves the connect going on in the background, just like EINPROGRESS.
    const int error = errno;
    if (error == EINPROGRESS || error == EINTR) {
        connecting_ = true;
        return OpenStep::Pending;
    }
    return Fail(error);
}

OpenStep NetLink::FinishOpen() {
    if (!connecting_) {
        return IsOpen() ? OpenStep::Opened : OpenStep::Failed;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(sock_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
    }
    if (error == 0) {
        // Writable with no error can still be a connect that has not ended (a spurious wake):
        // only a connected socket has a peer.
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
            return errno == ENOTCONN ? OpenStep::Pending : Fail(errno);
        }
        connecting_ = false;
        return OpenStep::Opened;
    }
    return Fail(error);
}

void NetLink::GiveUpOpen() {
    if (connecting_) {
        Fail(ETIMEDOUT);
        // The bound ran out, whatever a coarse clock measured.
        failure_.waitedMs = static_cast<long>(connectTimeout_.count());
    }
}

OpenStep NetLink::Fail(int error) {
    // The bound when it ran out, or the time the system gave up by itself.
    const auto waited =
        std::min(connectTimeout_, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - connectStarted_));
    failure_ = ConnectFailure(error, address_, port_, waited);
    Close();
    return OpenStep::Failed;
}

void NetLink::Close() {
    if (sock_ >= 0) {
        ::close(sock_);
        sock_ = -1;
    }
    connecting_ = false;
    hungUp_ = false;
}

size_t NetLink::Write(const uint8_t* data, size_t length) {
    if (!IsOpen() || length == 0) {
        return 0;
    }
    return WriteAll(sock_, data, length, true);
}

size_t NetLink::Poll(uint8_t* buffer) {
    if (!IsOpen()) {
        return 0;
    }
    pollfd p{sock_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || p.revents == 0) {
        return 0;
    }
    ssize_t n = ::recv(sock_, buffer, kPollBufferSize, MSG_DONTWAIT);
    if (n > 0) {
        return static_cast<size_t>(n);
    }
    // End of stream (the peer closed) or a failed connection (a reset): nothing more can
    // come, though the link stays open until the user closes it.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        hungUp_ = true;
    }
    return 0;
}

}  // namespace pv
