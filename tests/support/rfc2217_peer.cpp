/*
 * Plays the server side of an RFC 2217 Telnet connection for tests. The constructor binds a
 * loopback listener on a port the kernel picks and starts Run on a thread of its own. Run accepts
 * one client, sends the scripted greeting and feeds every byte it reads to Take. Take parses
 * Telnet under mutex_, records raw bytes, unescaped data and COM-PORT requests, and hands option
 * verbs to Answer and finished requests to AnswerRequest, which reply as the Script says. Write
 * sends on writeMutex_, which the reader thread shares with test-thread calls such as SendData and
 * CloseClient.
 */
#include "rfc2217_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace pvtest {

namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kBinary = 0, kComPort = 44;

using Reply = Rfc2217Peer::Reply;

}  // namespace

Rfc2217Peer::Rfc2217Peer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, so bind lets the kernel pick a free port; getsockname then reads back
    // which one, and port_ keeps it for PortName.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        // A listener that cannot be set up aborts the whole test process instead of leaving a peer
        // with no port.
        std::abort();
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
}

Rfc2217Peer::~Rfc2217Peer() {
    // Run polls with a 20 ms timeout and checks stop_ after each one, so join returns within about
    // one poll. The sockets are closed only after the thread has ended.
    stop_ = true;
    thread_.join();
    CloseClient();
    ::close(listener_);
}

void Rfc2217Peer::Run() {
    while (!stop_ && client_ < 0) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) == 1) {
            client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
    }
    if (client_ >= 0 && !script_.greeting.empty()) {
        Write(script_.greeting);
    }
    while (!stop_) {
        // client_ is read once, because CloseClient may set it to -1 from another thread
        // meanwhile; a -1 here ends the thread.
        const int fd = client_;
        if (fd < 0) {
            return;
        }
        // After StopReading the poll asks for no events and only times out, so unread bytes stay
        // in the socket while the loop keeps checking stop_.
        pollfd p{fd, static_cast<short>(stopReading_ ? 0 : POLLIN), 0};
        if (::poll(&p, 1, 20) != 1 || stopReading_) {
            continue;
        }
        uint8_t buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero means the client closed; an error, including nothing ready under MSG_DONTWAIT, also
        // ends the thread. The socket stays open until CloseClient or the destructor.
        if (n <= 0) {
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            Take(buffer[i]);
        }
    }
}

void Rfc2217Peer::Take(uint8_t b) {
    std::unique_lock<std::mutex> lock(mutex_);
    received_.push_back(b);
    // state_, verb_ and sub_ persist between calls, so a command split across two recv calls is
    // still parsed. IAC IAC stands for one 255 byte, both in data and inside a subnegotiation.
    switch (state_) {
        case State::Data:
            if (b == kIac) {
                state_ = State::Iac;
            } else {
                data_.push_back(b);
            }
            break;
        case State::Iac:
            if (b == kIac) {
                data_.push_back(b);
                state_ = State::Data;
            } else if (b >= kWill) {
                verb_ = b;
                state_ = State::Verb;
            } else if (b == kSb) {
                sub_.clear();
                state_ = State::Sub;
            } else {
                state_ = State::Data;
            }
            break;
        case State::Verb:
            state_ = State::Data;
            // The lock is released first because the answer writes to the socket, and
            // AnswerRequest locks mutex_ itself.
            lock.unlock();
            Answer(verb_, b);
            break;
        case State::Sub:
            if (b == kIac) {
                state_ = State::SubIac;
            } else {
                sub_.push_back(b);
            }
            break;
        case State::SubIac:
            if (b == kIac) {
                sub_.push_back(b);
                state_ = State::Sub;
            } else {
                state_ = State::Data;
                // IAC followed by anything but IAC ends the subnegotiation. Only COM-PORT ones
                // with at least a command byte are kept, stored without the option byte: IAC SB 44
                // 1 0 0 37 128 IAC SE is recorded as {1, 0, 0, 37, 128}.
                if (sub_.size() >= 2 && sub_[0] == kComPort) {
                    requests_.emplace_back(sub_.begin() + 1, sub_.end());
                    lock.unlock();
                    AnswerRequest();
                }
            }
            break;
    }
}

void Rfc2217Peer::Answer(uint8_t verb, uint8_t option) {
    // Confirm sends the agreeing verb, Refuse the declining one and Silent nothing; verbs and
    // options not matched below get no answer at all.
    auto answer = [this](Reply reply, uint8_t yes, uint8_t no, uint8_t option) {
        if (reply != Reply::Silent) {
            Write({kIac, reply == Reply::Confirm ? yes : no, option});
        }
    };
    if (verb == kWill && option == kBinary) {
        answer(script_.binaryToServer, kDo, kDont, option);
    } else if (verb == kDo && option == kBinary) {
        answer(script_.binaryFromServer, kWill, kWont, option);
    } else if (verb == kWill && option == kComPort) {
        answer(script_.comPort, kDo, kDont, option);
    }
}

void Rfc2217Peer::AnswerRequest() {
    std::vector<uint8_t> request;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Take pushed this request on the same thread just before the call, so the newest entry is
        // the one being answered.
        request = requests_.back();
    }
    const uint8_t command = request[0];
    std::vector<uint8_t> value(request.begin() + 1, request.end());
    Reply reply = Reply::Confirm;
    switch (command) {
        case 1:
            // A refused rate is answered with a different rate, as a four-byte big-endian value,
            // so the reply never matches what the client asked for.
            reply = script_.rate;
            if (reply == Reply::Refuse) {
                value = {0, 0, 0x25, 0x80};  // 9600
                if (request == std::vector<uint8_t>{1, 0, 0, 0x25, 0x80}) {
                    value[2] = 0x4B;  // 19200
                }
            }
            break;
        case 2:
            reply = script_.dataSize;
            break;
        case 3:
            reply = script_.parity;
            break;
        case 4:
            reply = script_.stopSize;
            break;
        case 5: {
            const uint8_t v = value[0];
            if (v <= 3) {
                reply = script_.flow;
            } else if (v <= 6) {
                reply = script_.breakState;
                if (v == 4) {
                    value[0] = 6;
                }
            } else if (v <= 9) {
                reply = script_.dtr;
                if (v != 7) {
                    // Setting the state takes the requested value when confirmed and the opposite
                    // when refused. For example, v = 9 (off) refused gives (false == false), so
                    // DTR stays on and 8 is answered. A query (7) only reports the state. The
                    // reply then goes out as a confirmation, so a refusal shows only in the value.
                    dtrOn_ = (v == 8) == (reply != Reply::Refuse);
                }
                value[0] = dtrOn_ ? 8 : 9;
                reply = reply == Reply::Silent ? reply : Reply::Confirm;
            } else if (v <= 12) {
                reply = script_.rts;
                if (v != 10) {
                    rtsOn_ = (v == 11) == (reply != Reply::Refuse);
                }
                value[0] = rtsOn_ ? 11 : 12;
                reply = reply == Reply::Silent ? reply : Reply::Confirm;
            }
            break;
        }
        default:
            break;
    }
    if (reply == Reply::Silent) {
        return;
    }
    // Other refused settings answer with a value that differs from the request: 1 becomes 2 and
    // anything else becomes 1, so a refused request for parity 3 is answered with 1.
    if (reply == Reply::Refuse && command >= 2 && command <= 5) {
        value[0] = static_cast<uint8_t>(value[0] == 1 ? 2 : 1);
    }
    // The reply uses the client's command code plus 100, and any value byte equal to 255 is
    // doubled inside the subnegotiation.
    std::vector<uint8_t> out{kIac, kSb, kComPort, static_cast<uint8_t>(command + 100)};
    for (uint8_t b : value) {
        out.push_back(b);
        if (b == kIac) {
            out.push_back(b);
        }
    }
    out.insert(out.end(), {kIac, kSe});
    Write(out);
}

void Rfc2217Peer::Write(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    size_t at = 0;
    // send may take only part of the buffer, so it loops. An error or a CloseClient gives up and
    // drops the rest, and MSG_NOSIGNAL keeps a closed client from raising SIGPIPE.
    while (client_ >= 0 && at < bytes.size()) {
        const ssize_t n = ::send(client_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        at += static_cast<size_t>(n);
    }
}

void Rfc2217Peer::SendRaw(const std::vector<uint8_t>& bytes) {
    Write(bytes);
}

void Rfc2217Peer::SendData(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    for (uint8_t b : data) {
        out.push_back(b);
        if (b == kIac) {
            out.push_back(b);
        }
    }
    Write(out);
}

void Rfc2217Peer::SendModemState(uint8_t state) {
    // 107 is the server's NOTIFY-MODEMSTATE code (7 plus 100); a state byte of 255 is doubled.
    std::vector<uint8_t> out{kIac, kSb, kComPort, 107, state};
    if (state == kIac) {
        out.push_back(kIac);
    }
    out.insert(out.end(), {kIac, kSe});
    Write(out);
}

void Rfc2217Peer::CloseClient() {
    std::lock_guard<std::mutex> lock(writeMutex_);
    // Holding writeMutex_ lets a Write in progress finish before its descriptor is closed, and the
    // exchange makes a second call do nothing.
    const int fd = client_.exchange(-1);
    if (fd >= 0) {
        ::close(fd);
    }
}

std::vector<uint8_t> Rfc2217Peer::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<uint8_t> Rfc2217Peer::Data() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
}

std::vector<std::vector<uint8_t>> Rfc2217Peer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool Rfc2217Peer::WaitUntil(const std::function<bool(const Rfc2217Peer&)>& done,
                            std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is polled every 2 ms on the caller's thread while the peer thread keeps
    // filling the recorded data.
    while (!done(*this)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace pvtest
