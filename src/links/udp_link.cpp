/*
 * Sends to one fixed IPv4 destination from an unconnected, nonblocking UDP socket, and receives
 * datagrams from any sender. StartOpen parses the destination and an optional local port, binds,
 * and records the port actually bound. Write splits a block into datagrams of at most kMaxDatagram
 * bytes, and Poll returns one datagram and remembers its sender. ICMP unreachable reports come
 * through the socket's error queue, where TakeErrors turns them into notes and into unreachable_.
 * mutex_ guards notes_, unreachable_ and source_, and TakeErrors expects it held.
 */
#include "udp_link.h"

#include <linux/errqueue.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "fd_io.h"
#include "net_link.h"
#include "socket_address.h"

namespace pv {

namespace {

constexpr size_t kMaxNotes = 256;

}  // namespace

UdpLink::~UdpLink() {
    Close();
}

OpenStep UdpLink::StartOpen() {
    Close();
    // The UDP flag is set even on failure, so the report refers to the UDP port.
    failure_ = ReadSocketAddress(target_.address, target_.udpPort, &to_);
    failure_.udp = true;
    if (failure_.kind != OpenFailure::Kind::None) {
        return OpenStep::Failed;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // An empty local port or "0" leaves the port at 0, and bind then picks a free one.
    if (!target_.localPort.empty() && target_.localPort != "0") {
        const std::optional<uint16_t> port = ParseNetPort(target_.localPort);
        // A bad local port is reported with the local port's text, next to the destination
        // address.
        if (!port) {
            failure_.kind = OpenFailure::Kind::BadPort;
            failure_.address = target_.address;
            failure_.portText = target_.localPort;
            failure_.udp = true;
            return OpenStep::Failed;
        }
        local.sin_port = htons(*port);
    }
    // Reports the wildcard address and the requested local port, since that is what the bind asked
    // for.
    const auto fail = [&](int error) {
        failure_ = BindFailure(error, "0.0.0.0", ntohs(local.sin_port), true);
        Close();
        return OpenStep::Failed;
    };
    sock_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock_ < 0) {
        return fail(errno);
    }
    // Unconnected, so that every sender's datagrams arrive; the ICMP errors that only a
    // connected socket would get come through the error queue instead.
    const int on = 1;
    ::setsockopt(sock_, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    // A datagram that arrives whole must fit: the default receive buffer holds few large ones.
    const int size = 1 << 20;
    ::setsockopt(sock_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (::bind(sock_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return fail(errno);
    }
    // Reads back the port the system chose when none was given.
    socklen_t length = sizeof local;
    ::getsockname(sock_, reinterpret_cast<sockaddr*>(&local), &length);
    localPort_ = ntohs(local.sin_port);
    return OpenStep::Opened;
}

// Pending notes and the unreachable peer are discarded.
void UdpLink::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sock_ >= 0) {
        ::close(sock_);
        sock_ = -1;
    }
    localPort_ = 0;
    source_.clear();
    unreachable_.clear();
    notes_.clear();
}

size_t UdpLink::Write(const uint8_t* data, size_t length) {
    if (!IsOpen() || length == 0) {
        return 0;
    }
    using Clock = std::chrono::steady_clock;
    size_t done = 0;
    auto progress = Clock::now();
    while (done < length) {
        // A block of 2 × kMaxDatagram + 10 bytes goes out as three datagrams.
        const size_t part = std::min(length - done, kMaxDatagram);
        const ssize_t n = ::sendto(sock_, data + done, part, MSG_NOSIGNAL | MSG_DONTWAIT,
                                   reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
        // A datagram is sent whole or not at all, so the whole part counts.
        if (n >= 0) {
            done += part;
            progress = Clock::now();
            continue;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        // The same datagram is retried after the report is read.
        if (error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH) {
            // An earlier datagram's ICMP answer, reported on this call: it is shown, and this
            // datagram still goes.
            std::lock_guard<std::mutex> lock(mutex_);
            TakeErrors();
            continue;
        }
        if (error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS) {
            const auto idle =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - progress);
            // Measured from the last datagram sent, so the stall limit applies to progress, not to
            // the whole block.
            if (idle >= kWriteStall) {
                break;
            }
            pollfd p{sock_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(std::min<int64_t>((kWriteStall - idle).count(), 10)));
            continue;
        }
        // Any other error ends the write; the count covers the datagrams sent before it.
        break;
    }
    return done;
}

// Caller holds mutex_; past kMaxNotes the oldest note is dropped.
void UdpLink::Note(std::string text) {
    if (notes_.size() >= kMaxNotes) {
        notes_.pop_front();
    }
    notes_.push_back(std::move(text));
}

// Drains the error queue until it is empty. Only ICMP destination-unreachable reports become
// notes; other queued errors are read and discarded. The payload buffer is small because only the
// control data and the address are used.
void UdpLink::TakeErrors() {
    for (;;) {
        char data[64];
        char control[512];
        sockaddr_in about{};
        iovec iov{data, sizeof data};
        msghdr message{};
        message.msg_name = &about;
        message.msg_namelen = sizeof about;
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(sock_, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            break;
        }
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) {
                continue;
            }
            const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
            if (error->ee_origin != SO_EE_ORIGIN_ICMP || error->ee_type != ICMP_DEST_UNREACH) {
                continue;
            }
            // The datagram's destination is the peer that could not take it.
            const std::string peer = AddressText(about);
            if (error->ee_code == ICMP_PORT_UNREACH) {
                Note(peer + " port unreachable: nothing listens there");
            } else {
                Note(peer + " unreachable");
            }
            // Holds only the latest unreachable peer.
            unreachable_ = peer;
        }
    }
    // The error also stands on the socket until read, where the next call would report it.
    int pending = 0;
    socklen_t size = sizeof pending;
    ::getsockopt(sock_, SOL_SOCKET, SO_ERROR, &pending, &size);
}

// `buffer` must hold kMaxDatagram bytes; recvfrom cuts a longer datagram to that length.
size_t UdpLink::Poll(uint8_t* buffer) {
    if (!IsOpen()) {
        return 0;
    }
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(sock_, buffer, kMaxDatagram, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &size);
    // The lock is taken only after the read, for the shared fields.
    std::lock_guard<std::mutex> lock(mutex_);
    if (n < 0) {
        // Nothing to read: a poll woken for nothing was woken by the error queue.
        TakeErrors();
        return 0;
    }
    source_ = AddressText(from);
    // A peer that sends again is no longer shown as unreachable.
    if (source_ == unreachable_) {
        unreachable_.clear();  // it answers again
    }
    // An empty datagram returns 0 just as "nothing read" does, so the note is what tells them
    // apart.
    if (n == 0) {
        Note("empty datagram from " + source_);
    }
    return static_cast<size_t>(n);
}

bool UdpLink::TakeNote(std::string* note) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (notes_.empty()) {
        return false;
    }
    *note = std::move(notes_.front());
    notes_.pop_front();
    return true;
}

// The local end shows the wildcard address with the bound port, and only while the link is open.
LinkState UdpLink::State() const {
    std::lock_guard<std::mutex> lock(mutex_);
    LinkState state;
    if (IsOpen()) {
        state.local = "0.0.0.0:" + std::to_string(localPort_);
    }
    state.unreachable = unreachable_;
    return state;
}

}  // namespace pv
