/*
 * Runs a nonblocking TCP listener whose accepted clients share one epoll descriptor with it, so
 * one readable descriptor wakes the caller for new connections, incoming bytes and closed peers.
 * StartOpen builds the listener and the epoll set. Poll first accepts pending connections, then
 * reads from one client per call in rotation. Write pushes one block to every client in parallel
 * and drops any client that fails or stalls. Clients, notes, the rotation index and the read
 * source are guarded by mutex_ because Poll and Write may run on different threads.
 */
#include "server_link.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "socket_address.h"

namespace pv {

namespace {

// Notes wait here only between two polls; a flood of refused clients must not pile them up.
constexpr size_t kMaxNotes = 256;

// "3", or "0.2" for a bound under a second.
std::string Seconds(std::chrono::milliseconds bound) {
    // Rounds to the nearest tenth of a second: 2960 ms gives 30 tenths and "3", 1250 ms gives 13
    // and "1.3", 240 ms gives 2 and "0.2".
    const long long tenths = (bound.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

}  // namespace

ServerLink::~ServerLink() {
    Close();
}

OpenStep ServerLink::StartOpen() {
    // Closing first keeps a reopen from leaking the previous descriptors and clients.
    Close();
    sockaddr_in address{};
    failure_ = ReadSocketAddress(target_.address, target_.tcpPort, &address);
    if (failure_.kind != OpenFailure::Kind::None) {
        return OpenStep::Failed;
    }
    // The numeric port is taken from the parsed address so that a bind failure can report it.
    const uint16_t port = ntohs(address.sin_port);
    // Records why the bind failed from errno, then closes whatever was created so far, which
    // leaves IsOpen false.
    const auto fail = [&](int error) {
        failure_ = BindFailure(error, target_.address, port, false);
        Close();
        return OpenStep::Failed;
    };
    // Nonblocking, so the accept loop ends on EAGAIN instead of waiting.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        return fail(errno);
    }
    // A port closed a moment ago lingers in TIME_WAIT; it must open again at once. A port that
    // another program listens on is still refused.
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Short-circuit: errno comes from whichever of bind or listen failed.
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0) {
        return fail(errno);
    }
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listener_;
    // If epoll_create1 failed, epoll_ctl is never called and errno is still its error.
    if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event) != 0) {
        return fail(errno);
    }
    // Set only once opening has succeeded.
    local_ = AddressText(address);
    return OpenStep::Opened;
}

// Pending notes are discarded along with the clients, and next_ resets so the rotation starts
// again at the first client.
void ServerLink::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Client& client : clients_) {
        ::close(client.fd);
    }
    clients_.clear();
    notes_.clear();
    // Each descriptor is closed once and set to -1; listener_ at -1 is what makes IsOpen false.
    for (int* fd : {&epoll_, &listener_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    source_.clear();
    next_ = 0;
}

size_t ServerLink::ClientCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clients_.size();
}

LinkState ServerLink::State() const {
    LinkState state;
    state.local = local_;
    state.clients = static_cast<int>(ClientCount());
    return state;
}

// Oldest note first; returns false and leaves `note` untouched when none wait.
bool ServerLink::TakeNote(std::string* note) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (notes_.empty()) {
        return false;
    }
    *note = std::move(notes_.front());
    notes_.pop_front();
    return true;
}

// Caller holds mutex_. Past kMaxNotes the oldest is dropped, so the 257th note pushes out the
// first.
void ServerLink::Note(std::string text) {
    if (notes_.size() >= kMaxNotes) {
        notes_.pop_front();
    }
    notes_.push_back(std::move(text));
}

// Erasing shifts later clients down one slot, so next_ moves with them. With A B C D and next_ at
// 3 (D), dropping index 1 (B) leaves A C D and next_ at 2, still D.
void ServerLink::Drop(size_t index, const std::string& note) {
    Note(note);
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, clients_[index].fd, nullptr);
    ::close(clients_[index].fd);
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
    if (next_ > index) {
        --next_;
    }
}

// Caller holds mutex_. Drains every pending connection in one call.
void ServerLink::Accept() {
    for (;;) {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &size,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Interrupted, or the peer gave up before being accepted: the next one is tried.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // none left (EAGAIN), or out of descriptors: the rest wait in the queue
        }
        const std::string name = AddressText(peer);
        // A client over the limit is accepted and then closed, so it leaves the queue and gets a
        // note.
        if (clients_.size() >= kMaxClients) {
            ::close(fd);
            Note("client " + name + " refused: " + std::to_string(kMaxClients) +
                 " clients are connected already");
            continue;
        }
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        // A client that cannot join the epoll set is closed without a note.
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            continue;
        }
        clients_.push_back({fd, name});
        Note("client " + name + " connected");
    }
}

// `buffer` must hold kPollBufferSize bytes. Returns what one client sent and names it in source_;
// returns 0 when no client had anything.
size_t ServerLink::Poll(uint8_t* buffer) {
    if (!IsOpen()) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Accept();
    // Each poll starts one client further on, so a busy client cannot starve the others.
    for (size_t tried = 0; tried < clients_.size();) {
        const size_t i = (next_ + tried) % clients_.size();
        const ssize_t n = ::recv(clients_[i].fd, buffer, kPollBufferSize, MSG_DONTWAIT);
        if (n > 0) {
            source_ = clients_[i].name;
            // The next poll starts after this client: with 3 clients, reading index 2 sets next_
            // to 0.
            next_ = (i + 1) % clients_.size();
            return static_cast<size_t>(n);
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            ++tried;
            continue;
        }
        // Closed or reset: it goes, the others stay. The same slot now holds the next client.
        next_ = i;
        Drop(i, "client " + clients_[i].name + " disconnected");
    }
    // Disconnections found along the way wait as notes.
    return 0;
}

size_t ServerLink::Write(const uint8_t* data, size_t length) {
    if (!IsOpen() || length == 0) {
        return 0;
    }
    using Clock = std::chrono::steady_clock;
    std::lock_guard<std::mutex> lock(mutex_);
    // One entry per client snapshot, with the time that client last accepted bytes.
    struct Out {
        int fd;
        size_t done = 0;
        Clock::time_point progress;
    };
    std::vector<Out> outs;
    for (const Client& client : clients_) {
        outs.push_back({client.fd, 0, Clock::now()});
    }
    size_t most = 0;
    bool whole = false;
    // Looks up by fd because each Drop shifts the indices in clients_, while outs keeps its own
    // order.
    auto drop = [&](int fd, const std::string& why) {
        for (size_t i = 0; i < clients_.size(); ++i) {
            if (clients_[i].fd == fd) {
                Drop(i, "client " + clients_[i].name + why);
                return;
            }
        }
    };
    while (!outs.empty()) {
        std::vector<pollfd> waits;
        // Shrinks to the nearest stall deadline among clients still waiting.
        auto wait = stall_;
        for (size_t i = 0; i < outs.size();) {
            Out& out = outs[i];
            bool gone = false;
            while (out.done < length) {
                const ssize_t n =
                    ::send(out.fd, data + out.done, length - out.done, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    out.done += static_cast<size_t>(n);
                    out.progress = Clock::now();
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    // Would-block leaves the client waiting; n == 0 or any other error, such as
                    // EPIPE (returned instead of a signal because of MSG_NOSIGNAL), marks it gone.
                    gone = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
                    break;
                }
            }
            most = std::max(most, out.done);
            if (out.done == length || gone) {
                whole = whole || out.done == length;
                if (gone) {
                    drop(out.fd, " disconnected");
                }
                outs.erase(outs.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Measured from the last progress, not from the start of Write, so a slow but steady
            // client is kept.
            const auto idle =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - out.progress);
            if (idle >= stall_) {
                drop(out.fd, " took nothing for " + Seconds(stall_) + " s and was dropped");
                outs.erase(outs.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // With stall_ at 3000 ms and a client idle for 2200 ms, poll waits at most 800 ms.
            wait = std::min(wait, stall_ - idle);
            waits.push_back({out.fd, POLLOUT, 0});
            ++i;
        }
        // The poll's result is not read; every remaining client is simply tried again.
        if (!waits.empty()) {
            ::poll(waits.data(), waits.size(),
                   static_cast<int>(std::max<int64_t>(wait.count(), 1)));
        }
    }
    // For a 100-byte block where A takes 100 and B stalls at 40, this returns 100; if A had also
    // stalled, at 60, it returns 60.
    return whole ? length : most;
}

}  // namespace pv
