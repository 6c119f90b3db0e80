/*
 * Implements the client side of Telnet option negotiation and serial port control. The free
 * functions build outbound requests with 255 bytes doubled. ComPortClient::Read is a
 * byte-at-a-time state machine that survives input split at any point: it passes data out, answers
 * option verbs through Negotiate, and hands each complete sub-negotiation to EndSub, which records
 * the server's answers and modem state. Start's requests must be sent first, because the option
 * states it marks as Asked are what stop the server's confirmations from being answered again.
 */
#include "telnet.h"

namespace pv::telnet {

namespace {

// The options accepted when the server sends DO; any other gets WONT.
bool WePerform(uint8_t option) {
    return option == kBinary || option == kComPort || option == kSuppressGoAhead;
}

// The options the server may turn on with WILL; any other gets DONT.
bool ServerMayPerform(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead;
}

void Command(std::vector<uint8_t>& out, uint8_t verb, uint8_t option) {
    out.insert(out.end(), {kIac, verb, option});
}

// The answer slot a kSetControl value names, for the values a server answers with.
std::optional<Answer> ControlSlot(uint8_t value) {
    if (value <= control::kFlowHardware) {
        return Answer::Flow;
    }
    if (value <= control::kBreakOff) {
        return Answer::Break;
    }
    if (value <= control::kDtrOff) {
        return Answer::Dtr;
    }
    if (value <= control::kRtsOff) {
        return Answer::Rts;
    }
    return std::nullopt;  // inbound flow control and the like: not asked for
}

}  // namespace

// Reserves only the unescaped length, so doubled bytes may grow it further. {1, 255, 2} is
// appended as {1, 255, 255, 2}.
void Escape(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
    out.reserve(out.size() + length);
    for (size_t i = 0; i < length; ++i) {
        out.push_back(data[i]);
        if (data[i] == kIac) {
            out.push_back(kIac);
        }
    }
}

// Only the value is escaped; the header, command and trailer bytes go out as they are.
std::vector<uint8_t> ComRequest(uint8_t command, const std::vector<uint8_t>& value) {
    std::vector<uint8_t> out{kIac, kSb, kComPort, command};
    Escape(value.data(), value.size(), out);
    out.insert(out.end(), {kIac, kSe});
    return out;
}

std::vector<uint8_t> ComRequest(uint8_t command, uint8_t value) {
    return ComRequest(command, std::vector<uint8_t>{value});
}

// 115200 is 0x0001C200 and becomes {0x00, 0x01, 0xC2, 0x00}.
std::vector<uint8_t> RateValue(uint32_t rate) {
    return {static_cast<uint8_t>(rate >> 24), static_cast<uint8_t>(rate >> 16),
            static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate)};
}

// Marking these options Asked makes Negotiate take the server's DO or WILL as a confirmation and
// send no reply.
std::vector<uint8_t> ComPortClient::Start() {
    std::vector<uint8_t> out;
    Command(out, kWill, kBinary);
    Command(out, kDo, kBinary);
    Command(out, kWill, kComPort);
    us_[kBinary] = us_[kComPort] = him_[kBinary] = OptionState::Asked;
    return out;
}

void ComPortClient::Read(const uint8_t* bytes, size_t length, std::vector<uint8_t>& data,
                         std::vector<uint8_t>& reply) {
    // state_ lives across calls, so an IAC ending one piece is finished by the first byte of the
    // next.
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        switch (state_) {
            case State::Data:
                if (b == kIac) {
                    state_ = State::Iac;
                } else {
                    data.push_back(b);
                }
                break;
            case State::Iac:
                if (b == kIac) {
                    data.push_back(kIac);
                    state_ = State::Data;
                } else if (b >= kWill) {
                    verb_ = b;
                    state_ = State::Verb;
                } else if (b == kSb) {
                    state_ = State::SubOption;
                } else {
                    state_ = State::Data;  // NOP, go-ahead, a stray SE and the like
                }
                break;
            case State::Verb:
                Negotiate(verb_, b, reply);
                state_ = State::Data;
                break;
            case State::SubOption:
                subOption_ = b;
                sub_.clear();
                subCut_ = false;
                state_ = State::Sub;
                break;
            case State::Sub:
                if (b == kIac) {
                    state_ = State::SubIac;
                } else if (sub_.size() < kMaxSubnegotiation) {
                    sub_.push_back(b);
                } else {
                    subCut_ = true;
                }
                break;
            case State::SubIac:
                if (b == kSe) {
                    EndSub();
                    state_ = State::Data;
                } else if (b == kIac) {
                    if (sub_.size() < kMaxSubnegotiation) {
                        sub_.push_back(kIac);
                    } else {
                        subCut_ = true;
                    }
                    state_ = State::Sub;
                } else {
                    // A command inside a sub-negotiation ends it unread: the command counts.
                    state_ = State::Iac;
                    // The byte is read again in the Iac state: IAC SB COM-PORT … IAC WILL 0
                    // negotiates WILL 0 and drops the sub-negotiation without EndSub.
                    --i;
                }
                break;
        }
    }
}

// A DO or WILL for an option already Asked confirms our own request, so only the state changes.
// From No or Refused it is answered. At Yes nothing is sent.
void ComPortClient::Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& reply) {
    // Each side answers only a change of state, so two ends never loop on an option.
    OptionState& mine = us_[option];
    OptionState& his = him_[option];
    switch (verb) {
        case kDo:
            if (!WePerform(option)) {
                Command(reply, kWont, option);
            } else if (mine != OptionState::Yes) {
                if (mine != OptionState::Asked) {
                    Command(reply, kWill, option);
                }
                mine = OptionState::Yes;
            }
            break;
        case kDont:
            // Refusing our request needs no reply; turning off an agreed option is confirmed with
            // WONT.
            if (mine == OptionState::Asked) {
                mine = OptionState::Refused;
            } else if (mine == OptionState::Yes) {
                Command(reply, kWont, option);
                mine = OptionState::No;
            }
            break;
        case kWill:
            if (!ServerMayPerform(option)) {
                Command(reply, kDont, option);
            } else if (his != OptionState::Yes) {
                if (his != OptionState::Asked) {
                    Command(reply, kDo, option);
                }
                his = OptionState::Yes;
            }
            break;
        case kWont:
            if (his == OptionState::Asked) {
                his = OptionState::Refused;
            } else if (his == OptionState::Yes) {
                Command(reply, kDont, option);
                his = OptionState::No;
            }
            break;
        default:
            break;
    }
}

// Kept only for a COM-PORT sub-negotiation that is uncut and holds a command of at least
// kServerAnswer plus one value byte. For example, {101, 0, 1, 0xC2, 0} is command 1 with rate
// 115200.
void ComPortClient::EndSub() {
    if (subOption_ != kComPort || subCut_ || sub_.size() < 2 || sub_[0] < kServerAnswer) {
        return;
    }
    const uint8_t command = static_cast<uint8_t>(sub_[0] - kServerAnswer);
    const uint8_t value = sub_[1];
    auto keep = [this](Answer slot, uint32_t v) { answers_[static_cast<size_t>(slot)] = v; };
    switch (command) {
        case kSetBaudRate:
            // A rate answer shorter than four value bytes is ignored.
            if (sub_.size() >= 5) {
                keep(Answer::Rate, static_cast<uint32_t>(sub_[1]) << 24 |
                                       static_cast<uint32_t>(sub_[2]) << 16 |
                                       static_cast<uint32_t>(sub_[3]) << 8 | sub_[4]);
            }
            break;
        case kSetDataSize:
            keep(Answer::DataSize, value);
            break;
        case kSetParity:
            keep(Answer::Parity, value);
            break;
        case kSetStopSize:
            keep(Answer::StopSize, value);
            break;
        case kSetControl:
            if (const auto slot = ControlSlot(value)) {
                keep(*slot, value);
            }
            break;
        case kNotifyModemState:
            modemState_ = value;
            break;
        default:
            break;
    }
}

}  // namespace pv::telnet
