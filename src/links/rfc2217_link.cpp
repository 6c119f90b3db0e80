// A port on a device server once it is open: data both ways with Telnet commands taken out
// and byte 255 escaped, the server's modem state, and the line controls sent to it.
#include "rfc2217_link.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "modem_control.h"
#include "net_link.h"

namespace pv {

namespace {

using telnet::Answer;

// The server's modem state as the system numbers the lines.
int InputBits(int state) {
    int bits = 0;
    bits |= state & telnet::modemstate::kCts ? modem::kCts : 0;
    bits |= state & telnet::modemstate::kDsr ? modem::kDsr : 0;
    bits |= state & telnet::modemstate::kRi ? modem::kRi : 0;
    bits |= state & telnet::modemstate::kDcd ? modem::kDcd : 0;
    return bits;
}

}  // namespace

Rfc2217Link::Rfc2217Link(SerialTarget target) : target_(std::move(target)) {}

Rfc2217Link::~Rfc2217Link() {
    Close();
}

bool Rfc2217Link::ReadServer() {
    uint8_t raw[kPollBufferSize];
    const size_t n = tcp_->Poll(raw);
    if (n == 0) {
        return false;
    }
    const size_t before = data_.size();
    client_.Read(raw, n, data_, reply_);
    // Data that comes while the port is set up waits for the first polls, up to a bound.
    if (data_.size() - dataAt_ > kEarlyDataMax) {
        data_.resize(std::max(before, dataAt_ + kEarlyDataMax));
    }
    TakeAnswers();
    return true;
}

void Rfc2217Link::TakeAnswers() {
    if (!reply_.empty()) {
        SendReplies();
    }
    int bits = bits_;
    if (client_.ModemState() >= 0) {
        bits = (bits & ~modem::kInputs) | InputBits(client_.ModemState());
    }
    if (phase_ == Phase::Open) {
        // The server's answer to a change of DTR or RTS is the state it keeps.
        if (const auto dtr = client_.Answered(Answer::Dtr)) {
            bits = *dtr == telnet::control::kDtrOn ? bits | modem::kDtr : bits & ~modem::kDtr;
            client_.Forget(Answer::Dtr);
        }
        if (const auto rts = client_.Answered(Answer::Rts)) {
            bits = *rts == telnet::control::kRtsOn ? bits | modem::kRts : bits & ~modem::kRts;
            client_.Forget(Answer::Rts);
        }
    }
    if (bits != bits_.exchange(bits)) {
        LinesChanged();
    }
}

bool Rfc2217Link::Send(const std::vector<uint8_t>& bytes) {
    if (!tcp_) {
        return false;
    }
    std::lock_guard<std::mutex> lock(sendMutex_);
    return FlushUnsent(true) && tcp_->Write(bytes.data(), bytes.size()) == bytes.size();
}

void Rfc2217Link::SendReplies() {
    // A server that asks and never reads the answers must not hold up the window: answers go
    // without waiting, and past a bound whole ones are dropped, never a part of one.
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (unsent_.size() + reply_.size() <= kUnsentMax) {
        unsent_.insert(unsent_.end(), reply_.begin(), reply_.end());
    }
    reply_.clear();
    FlushUnsent(false);
}

bool Rfc2217Link::FlushUnsent(bool wait) {
    if (unsent_.empty()) {
        return true;
    }
    size_t went = 0;
    if (wait) {
        went = tcp_->Write(unsent_.data(), unsent_.size());
    } else {
        const ssize_t n =
            ::send(tcp_->Fd(), unsent_.data(), unsent_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        went = n > 0 ? static_cast<size_t>(n) : 0;
    }
    unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<ptrdiff_t>(went));
    return unsent_.empty();
}

void Rfc2217Link::LinesChanged() {
    std::lock_guard<std::mutex> lock(lineMutex_);
    ++lineChanges_;
    lineChanged_.notify_all();
}

void Rfc2217Link::Close() {
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        if (tcp_) {
            tcp_->Close();
        }
        unsent_.clear();
    }
    phase_ = Phase::Closed;
    data_.clear();
    dataAt_ = 0;
    reply_.clear();
    LinesChanged();  // a wait on the lines ends with the link
}

size_t Rfc2217Link::Write(const uint8_t* data, size_t length) {
    if (phase_ != Phase::Open || length == 0) {
        return 0;
    }
    std::vector<uint8_t> escaped;
    telnet::Escape(data, length, escaped);
    size_t went = 0;
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        // Answers still waiting go first: the data must not split one.
        if (FlushUnsent(true)) {
            went = tcp_->Write(escaped.data(), escaped.size());
        }
    }
    if (went == escaped.size()) {
        return length;
    }
    // Count the caller's bytes whose whole escape went.
    size_t sent = 0;
    for (size_t at = 0; sent < length; ++sent) {
        at += data[sent] == telnet::kIac ? 2 : 1;
        if (at > went) {
            break;
        }
    }
    return sent;
}

size_t Rfc2217Link::Poll(uint8_t* buffer) {
    if (phase_ != Phase::Open) {
        return 0;
    }
    if (dataAt_ < data_.size()) {
        const size_t n = std::min(kPollBufferSize, data_.size() - dataAt_);
        std::memcpy(buffer, data_.data() + dataAt_, n);
        dataAt_ += n;
        if (dataAt_ == data_.size()) {
            data_.clear();
            dataAt_ = 0;
        }
        return n;
    }
    data_.clear();
    if (!ReadServer()) {
        return 0;
    }
    // Never more than was read, so it fits the poll's buffer. A read of only Telnet commands
    // leaves no data, and an empty vector may have no storage to copy from.
    const size_t n = data_.size();
    if (n > 0) {
        std::memcpy(buffer, data_.data(), n);
    }
    data_.clear();
    return n;
}

bool Rfc2217Link::HasBuffered() const {
    return dataAt_ < data_.size();
}

int Rfc2217Link::Fd() const {
    return tcp_ && phase_ != Phase::Closed ? tcp_->Fd() : -1;
}

bool Rfc2217Link::HungUp() const {
    return tcp_ && tcp_->HungUp();
}

int Rfc2217Link::ModemBits() const {
    return phase_ == Phase::Open ? bits_.load() : -1;
}

bool Rfc2217Link::SetOutputLine(int bit, bool on) {
    using namespace telnet::control;
    if (phase_ != Phase::Open || (bit != modem::kDtr && bit != modem::kRts)) {
        return false;
    }
    const uint8_t value = bit == modem::kDtr ? (on ? kDtrOn : kDtrOff) : (on ? kRtsOn : kRtsOff);
    if (!Send(telnet::ComRequest(telnet::kSetControl, value))) {
        return false;
    }
    bits_ = on ? (bits_ | bit) : (bits_ & ~bit);
    return true;
}

bool Rfc2217Link::SetBreak(bool on) {
    using namespace telnet::control;
    return phase_ == Phase::Open &&
           Send(telnet::ComRequest(telnet::kSetControl, on ? kBreakOn : kBreakOff));
}

int Rfc2217Link::WaitLineChange() {
    std::unique_lock<std::mutex> lock(lineMutex_);
    if (phase_ != Phase::Open) {
        return EBADF;
    }
    const uint64_t seen = lineChanges_;
    lineChanged_.wait(lock, [&] { return lineChanges_ != seen || woken_; });
    if (woken_) {
        woken_ = false;
        return EINTR;
    }
    return phase_ == Phase::Open ? 0 : EBADF;
}

void Rfc2217Link::WakeLineWait(pthread_t) {
    std::lock_guard<std::mutex> lock(lineMutex_);
    woken_ = true;
    lineChanged_.notify_all();
}

}  // namespace pv
