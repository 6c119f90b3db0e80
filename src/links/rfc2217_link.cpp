#include "rfc2217_link.h"

#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "modem_control.h"
#include "net_link.h"

namespace pv {

namespace {

using Clock = std::chrono::steady_clock;
using Remote = OpenFailure::Remote;
using telnet::Answer;
using telnet::OptionState;

const char kScheme[] = "rfc2217://";
constexpr size_t kSchemeLength = sizeof kScheme - 1;
// The most a set-up step reads at once before it lets the window run again.
constexpr int kSetUpReadsAtOnce = 64;

uint8_t ParityCode(Parity p) {
    switch (p) {
        case Parity::Odd:
            return telnet::parity::kOdd;
        case Parity::Even:
            return telnet::parity::kEven;
        case Parity::Mark:
            return telnet::parity::kMark;
        case Parity::Space:
            return telnet::parity::kSpace;
        case Parity::None:
            break;
    }
    return telnet::parity::kNone;
}

const char* ParityText(Parity p) {
    const char* const texts[] = {"n", "e", "o", "m", "s"};
    return texts[static_cast<int>(p)];
}

uint8_t StopCode(StopBits s) {
    return s == StopBits::Two ? 2 : s == StopBits::OneAndHalf ? telnet::kStopOneAndHalf : 1;
}

const char* StopText(StopBits s) {
    return s == StopBits::Two ? "2" : s == StopBits::OneAndHalf ? "1.5" : "1";
}

uint8_t FlowCode(FlowControl f) {
    return f == FlowControl::RtsCts    ? telnet::control::kFlowHardware
           : f == FlowControl::XonXoff ? telnet::control::kFlowXonXoff
                                       : telnet::control::kFlowNone;
}

const char* FlowText(FlowControl f) {
    return f == FlowControl::RtsCts ? "RTS/CTS" : f == FlowControl::XonXoff ? "XON/XOFF" : "";
}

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

bool IsRemotePortName(const std::string& name) {
    return name.size() >= kSchemeLength && ::strncasecmp(name.c_str(), kScheme, kSchemeLength) == 0;
}

Rfc2217Link::Rfc2217Link(SerialTarget target) : target_(std::move(target)) {}

Rfc2217Link::~Rfc2217Link() {
    Close();
}

OpenStep Rfc2217Link::StartOpen() {
    Close();
    failure_ = OpenFailure{};
    // "rfc2217://ADDRESS:PORT": the port follows the last colon.
    const std::string rest =
        target_.portName.substr(std::min(kSchemeLength, target_.portName.size()));
    const size_t colon = rest.rfind(':');
    const std::string address = colon == std::string::npos ? rest : rest.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    failure_ = NetTargetFault(address, port);
    if (failure_.kind != OpenFailure::Kind::None) {
        return OpenStep::Failed;
    }
    LineSettingsFault fault;
    const std::optional<LineSettings> line = ParseLineSettings(target_.lineSettings, &fault);
    if (!line) {
        failure_.kind = OpenFailure::Kind::BadSettings;
        failure_.path = target_.portName;
        failure_.settings = fault;
        return OpenStep::Failed;
    }
    line_ = *line;
    address_ = address;
    port_ = *ParseNetPort(port);
    client_ = telnet::ComPortClient{};
    data_.clear();
    dataAt_ = 0;
    unconfirmed_ = 0;
    bits_ = 0;
    tcp_ = std::make_unique<NetLink>(NetTarget{address, port});
    // The same bound as a connect from the network page.
    const OpenStep step = tcp_->StartOpen();
    if (step == OpenStep::Failed) {
        failure_ = tcp_->LastOpenFailure();
        tcp_.reset();
        return step;
    }
    phase_ = Phase::Connecting;
    return step == OpenStep::Opened ? Negotiate() : OpenStep::Pending;
}

OpenStep Rfc2217Link::FinishOpen() {
    switch (phase_) {
        case Phase::Connecting: {
            const OpenStep step = tcp_->FinishOpen();
            if (step == OpenStep::Failed) {
                failure_ = tcp_->LastOpenFailure();
                Close();
                return step;
            }
            return step == OpenStep::Opened ? Negotiate() : step;
        }
        case Phase::Options:
        case Phase::Settings: {
            for (int i = 0; i < kSetUpReadsAtOnce; ++i) {
                if (!ReadServer()) {
                    break;
                }
            }
            if (tcp_->HungUp()) {
                return Fail(OpenFailure::Kind::ServerClosed);
            }
            if (phase_ == Phase::Options) {
                const OpenStep step = CheckOptions();
                if (phase_ == Phase::Options || step != OpenStep::Pending) {
                    return step;
                }
            }
            return CheckSettings(Clock::now() - asked_ >= kAnswerWait);
        }
        case Phase::Open:
            return OpenStep::Opened;
        case Phase::Closed:
            break;
    }
    return OpenStep::Failed;
}

std::chrono::milliseconds Rfc2217Link::OpenBound() const {
    return phase_ == Phase::Connecting && tcp_ ? tcp_->OpenBound() : kSetUpBound;
}

std::chrono::milliseconds Rfc2217Link::PendingRecheck() const {
    if (phase_ != Phase::Options && phase_ != Phase::Settings) {
        return std::chrono::milliseconds(0);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(asked_ + kAnswerWait - Clock::now());
    return std::max(left, std::chrono::milliseconds(1));
}

void Rfc2217Link::GiveUpOpen() {
    if (phase_ == Phase::Connecting) {
        tcp_->GiveUpOpen();
        failure_ = tcp_->LastOpenFailure();
        Close();
        return;
    }
    if (phase_ != Phase::Options && phase_ != Phase::Settings) {
        return;
    }
    // The set-up as a whole ran out: whatever it still waits for is late.
    asked_ = Clock::now() - kAnswerWait;
    if (phase_ == Phase::Options && CheckOptions() == OpenStep::Failed) {
        return;
    }
    if (CheckSettings(true) != OpenStep::Failed) {
        Fail(OpenFailure::Kind::ServerNoAnswer, Remote::ComPort);
        failure_.waitedMs = static_cast<long>(kSetUpBound.count());
    }
}

OpenStep Rfc2217Link::Negotiate() {
    phase_ = Phase::Options;
    asked_ = Clock::now();
    if (!Send(client_.Start())) {
        return Fail(OpenFailure::Kind::ServerClosed);
    }
    return OpenStep::Pending;
}

OpenStep Rfc2217Link::CheckOptions() {
    const struct {
        OptionState state;
        Remote remote;
    } options[] = {{client_.BinaryToServer(), Remote::Binary},
                   {client_.BinaryFromServer(), Remote::Binary},
                   {client_.ComPortControl(), Remote::ComPort}};
    Remote waiting = Remote::None;
    for (const auto& o : options) {
        if (o.state == OptionState::Refused || o.state == OptionState::No) {
            return Fail(OpenFailure::Kind::ServerRefused, o.remote);
        }
        if (o.state == OptionState::Asked && waiting == Remote::None) {
            waiting = o.remote;
        }
    }
    if (waiting != Remote::None) {
        return Clock::now() - asked_ >= kAnswerWait
                   ? Fail(OpenFailure::Kind::ServerNoAnswer, waiting)
                   : OpenStep::Pending;
    }
    phase_ = Phase::Settings;
    asked_ = Clock::now();
    for (int a = 0; a < static_cast<int>(Answer::Count); ++a) {
        client_.Forget(static_cast<Answer>(a));
    }
    using namespace telnet;
    std::vector<uint8_t> requests;
    for (const auto& r :
         {ComRequest(kSetBaudRate, RateValue(line_.rate)),
          ComRequest(kSetDataSize, static_cast<uint8_t>(line_.dataBits)),
          ComRequest(kSetParity, ParityCode(line_.parity)),
          ComRequest(kSetStopSize, StopCode(line_.stopBits)),
          ComRequest(kSetControl, FlowCode(target_.flow)),
          ComRequest(kSetControl, control::kDtrQuery), ComRequest(kSetControl, control::kRtsQuery),
          ComRequest(kSetControl, control::kBreakQuery), ComRequest(kSetModemStateMask, 0xFF)}) {
        requests.insert(requests.end(), r.begin(), r.end());
    }
    if (!Send(requests)) {
        return Fail(OpenFailure::Kind::ServerClosed);
    }
    return OpenStep::Pending;
}

OpenStep Rfc2217Link::CheckSettings(bool late) {
    const struct {
        Answer slot;
        uint32_t wanted;
        Remote remote;
        std::string value;
    } settings[] = {
        {Answer::Rate, line_.rate, Remote::Rate, std::to_string(line_.rate)},
        {Answer::DataSize, static_cast<uint32_t>(line_.dataBits), Remote::DataBits,
         std::to_string(line_.dataBits)},
        {Answer::Parity, ParityCode(line_.parity), Remote::Parity, ParityText(line_.parity)},
        {Answer::StopSize, StopCode(line_.stopBits), Remote::StopBits, StopText(line_.stopBits)},
        {Answer::Flow, FlowCode(target_.flow), Remote::Flow, FlowText(target_.flow)},
    };
    const auto* missing = static_cast<decltype(&settings[0])>(nullptr);
    for (const auto& s : settings) {
        const std::optional<uint32_t> answer = client_.Answered(s.slot);
        // A server answers a setting it cannot make with the one it keeps.
        if (answer && *answer != s.wanted) {
            return Fail(OpenFailure::Kind::ServerRefused, s.remote, s.value);
        }
        if (!answer && !missing) {
            missing = &s;
        }
    }
    const struct {
        Answer slot;
        int item;
    } controls[] = {{Answer::Flow, kItemFlow},
                    {Answer::Dtr, kItemDtr},
                    {Answer::Rts, kItemRts},
                    {Answer::Break, kItemBreak}};
    int unanswered = 0;
    for (const auto& c : controls) {
        unanswered |= client_.Answered(c.slot) ? 0 : c.item;
    }
    if ((unanswered != 0 || missing) && !late) {
        return OpenStep::Pending;
    }
    // The line's framing must be confirmed; line control the server keeps to itself is greyed.
    if (missing && missing->slot != Answer::Flow) {
        return Fail(OpenFailure::Kind::ServerNoAnswer, missing->remote, missing->value);
    }
    unconfirmed_ = unanswered;
    int bits = bits_;
    if (client_.Answered(Answer::Dtr) == telnet::control::kDtrOn) {
        bits |= modem::kDtr;
    }
    if (client_.Answered(Answer::Rts) == telnet::control::kRtsOn) {
        bits |= modem::kRts;
    }
    bits_ = bits;
    phase_ = Phase::Open;
    return OpenStep::Opened;
}

OpenStep Rfc2217Link::Fail(OpenFailure::Kind kind, Remote remote, const std::string& value) {
    failure_ = OpenFailure{};
    failure_.kind = kind;
    failure_.remote = remote;
    failure_.remoteValue = value;
    failure_.address = address_;
    failure_.port = port_;
    failure_.waitedMs = static_cast<long>(kAnswerWait.count());
    Close();
    return OpenStep::Failed;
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
