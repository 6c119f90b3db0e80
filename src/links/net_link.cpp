#include "net_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "fd_io.h"

namespace pv {

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Closes the descriptor without letting close() disturb the caller's errno.
void CloseQuietly(int fd) {
    int saved = errno;
    ::close(fd);
    errno = saved;
}

// Waits for a non-blocking connect to finish; true when it succeeded within `timeout`.
bool FinishConnect(int fd, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0)
            left = std::chrono::milliseconds(0);
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;  // a signal cut the wait short: wait out what remains of it
        if (r <= 0)
            return false;  // no answer in time, or poll itself failed
        break;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return false;
    return error == 0;
}

}  // namespace

uint16_t ParseNetPort(const std::string& text) {
    // Read by hand, the way strtol reads base 10 in the C locale, so the user's locale
    // cannot change what a port text means.
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The magnitude saturates at the edge of long's range, as strtol does.
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1UL
                                         : static_cast<unsigned long>(LONG_MAX);
    unsigned long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned long digit = static_cast<unsigned long>(text[i] - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The low 16 bits of the two's complement value; unsigned wrap-around gives exactly that.
    unsigned long value = negative ? 0UL - magnitude : magnitude;
    return static_cast<uint16_t>(value & 0xFFFFUL);
}

uint32_t ParseNetAddress(const std::string& text) {
    return static_cast<uint32_t>(::inet_addr(text.c_str()));
}

NetLink::~NetLink() {
    Close();
}

bool NetLink::Open(const std::string& ip, const std::string& port) {
    uint32_t address = ParseNetAddress(ip);
    // inet_addr answers an unreadable text with the broadcast address: only the text that
    // really names it may go on to a connect.
    if (address == INADDR_NONE && ip != "255.255.255.255")
        return false;

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(ParseNetPort(port));

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        // EINTR leaves the connect going on in the background, just like EINPROGRESS.
        if ((errno != EINPROGRESS && errno != EINTR) || !FinishConnect(fd, connectTimeout_)) {
            CloseQuietly(fd);
            return false;
        }
    }
    sock_ = fd;
    hungUp_ = false;
    return true;
}

void NetLink::Close() {
    if (sock_ >= 0) {
        ::close(sock_);
        sock_ = -1;
    }
    hungUp_ = false;
}

void NetLink::Write(const uint8_t* data, size_t length) {
    if (sock_ < 0 || length == 0)
        return;
    WriteAll(sock_, data, length, true);
}

size_t NetLink::Poll(uint8_t* buffer) {
    if (sock_ < 0)
        return 0;
    pollfd p{sock_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || p.revents == 0)
        return 0;
    ssize_t n = ::recv(sock_, buffer, kPollBufferSize, MSG_DONTWAIT);
    if (n > 0)
        return static_cast<size_t>(n);
    // End of stream (the peer closed) or a failed connection (a reset): nothing more can
    // come, though the link stays open until the user closes it.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        hungUp_ = true;
    return 0;
}

}  // namespace pv
