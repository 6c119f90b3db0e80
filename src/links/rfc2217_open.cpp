// Opening a port on a device server: the connect, the Telnet options and the line settings,
// each answer waited for within its bound.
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

// Compared without regard to case by IsRemotePortName; StartOpen skips kSchemeLength characters
// without looking at them, so the port name must already have passed that check.
const char kScheme[] = "rfc2217://";
constexpr size_t kSchemeLength = sizeof kScheme - 1;
// The most a set-up step reads at once before it lets the window run again.
constexpr int kSetUpReadsAtOnce = 64;

// The code sent in the set-parity request and compared with the server's answer in CheckSettings;
// None, or any value not listed, falls out of the switch to kNone.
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

// The text given in a failure. It is picked by the enum's numeric value, so the order of this
// array has to follow the order in which Parity declares its values.
const char* ParityText(Parity p) {
    const char* const texts[] = {"n", "e", "o", "m", "s"};
    return texts[static_cast<int>(p)];
}

// One and two stop bits are sent as the plain numbers 1 and 2; any other value is sent as one stop
// bit.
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

// No flow control gives an empty text, which becomes the failure's value if the server refuses it.
const char* FlowText(FlowControl f) {
    return f == FlowControl::RtsCts ? "RTS/CTS" : f == FlowControl::XonXoff ? "XON/XOFF" : "";
}

}  // namespace

bool IsRemotePortName(const std::string& name) {
    return name.size() >= kSchemeLength && ::strncasecmp(name.c_str(), kScheme, kSchemeLength) == 0;
}

OpenStep Rfc2217Link::StartOpen() {
    // Drops any earlier connection and sets the phase back to Closed before anything is parsed.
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
    // Answers, buffered data and line bits from an earlier open must not count toward this one.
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
    // Connecting is set only once the socket exists, because FinishOpen and GiveUpOpen use tcp_ in
    // this phase without checking it.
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
            // The reads above drain whatever the server sent before it hung up, so its last
            // answers are not lost.
            if (tcp_->HungUp()) {
                return Fail(OpenFailure::Kind::ServerClosed);
            }
            // If CheckOptions moved on to Settings, it has just sent the requests and reset
            // asked_. The call to CheckSettings below then sees late as false and waits, unless
            // the answers are already in.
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
    // A closed link, including one that Fail closed, reports Failed on every later call.
    return OpenStep::Failed;
}

// While connecting, the bound is NetLink's own; after that, the whole set-up has 3000 ms.
std::chrono::milliseconds Rfc2217Link::OpenBound() const {
    return phase_ == Phase::Connecting && tcp_ ? tcp_->OpenBound() : kSetUpBound;
}

// The time left before the current requests count as late. For example, requests sent 400 ms ago
// give 600. An overdue wait gives 1 ms rather than 0, and 0 is returned only outside the set-up.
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
    // A failed check has already recorded its fault and closed the link.
    if (phase_ == Phase::Options && CheckOptions() == OpenStep::Failed) {
        return;
    }
    // With late set, CheckSettings never returns Pending. Even an open it would allow is turned
    // into a no-answer failure that carries the whole set-up bound as the wait.
    if (CheckSettings(true) != OpenStep::Failed) {
        Fail(OpenFailure::Kind::ServerNoAnswer, Remote::ComPort);
        failure_.waitedMs = static_cast<long>(kSetUpBound.count());
    }
}

// The client's first option requests go out, and asked_ starts their answer wait.
OpenStep Rfc2217Link::Negotiate() {
    phase_ = Phase::Options;
    asked_ = Clock::now();
    if (!Send(client_.Start())) {
        return Fail(OpenFailure::Kind::ServerClosed);
    }
    return OpenStep::Pending;
}

// Binary transmission is needed in both directions, and both directions report as Binary. A
// refusal fails at once. The first option still asked names the one that was waited for once
// kAnswerWait has passed.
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
    // Clears every answer slot, so that only answers to the requests below are counted.
    for (int a = 0; a < static_cast<int>(Answer::Count); ++a) {
        client_.Forget(static_cast<Answer>(a));
    }
    using namespace telnet;
    std::vector<uint8_t> requests;
    // All requests go in one send. The three queries ask for the server's current DTR, RTS and
    // break state, and a mask with every bit set asks for every modem-state notification.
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
    // Points to the first setting with no answer yet, if there is one.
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
    // A bit mask of the kItem values of the controls the server has not answered.
    int unanswered = 0;
    for (const auto& c : controls) {
        unanswered |= client_.Answered(c.slot) ? 0 : c.item;
    }
    // Before the wait runs out, every setting and every control must be answered before the port
    // opens.
    if ((unanswered != 0 || missing) && !late) {
        return OpenStep::Pending;
    }
    // The line's framing must be confirmed; line control the server keeps to itself is greyed.
    if (missing && missing->slot != Answer::Flow) {
        return Fail(OpenFailure::Kind::ServerNoAnswer, missing->remote, missing->value);
    }
    // For example, a server that answers the framing but never answers flow or DTR opens late with
    // unconfirmed_ set to kItemFlow | kItemDtr.
    unconfirmed_ = unanswered;
    // Keeps the modem inputs already notified, then sets DTR and RTS only where the server
    // answered on.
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

// Starts from an empty failure, so nothing from an earlier fault is carried over. waitedMs
// defaults to one answer wait, and GiveUpOpen overrides it.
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

}  // namespace pv
