#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pv::telnet {

// Telnet commands.
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

// Options.
constexpr uint8_t kBinary = 0;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPort = 44;

// Serial port control commands, client to server; the server answers with the command + 100.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kNotifyModemState = 7;
constexpr uint8_t kSetModemStateMask = 11;
constexpr uint8_t kServerAnswer = 100;

// The values of kSetControl: a request, or the state a server answers with.
namespace control {
constexpr uint8_t kFlowQuery = 0;
constexpr uint8_t kFlowNone = 1;
constexpr uint8_t kFlowXonXoff = 2;
constexpr uint8_t kFlowHardware = 3;
constexpr uint8_t kBreakQuery = 4;
constexpr uint8_t kBreakOn = 5;
constexpr uint8_t kBreakOff = 6;
constexpr uint8_t kDtrQuery = 7;
constexpr uint8_t kDtrOn = 8;
constexpr uint8_t kDtrOff = 9;
constexpr uint8_t kRtsQuery = 10;
constexpr uint8_t kRtsOn = 11;
constexpr uint8_t kRtsOff = 12;
}  // namespace control

// kSetParity values, and kSetStopSize's (1.5 stop bits is 3).
namespace parity {
constexpr uint8_t kNone = 1, kOdd = 2, kEven = 3, kMark = 4, kSpace = 5;
}
constexpr uint8_t kStopOneAndHalf = 3;

// Bits of a modem state notification.
namespace modemstate {
constexpr uint8_t kCts = 0x10, kDsr = 0x20, kRi = 0x40, kDcd = 0x80;
}

// The longest sub-negotiation kept: a longer one is read to its end and ignored.
constexpr size_t kMaxSubnegotiation = 64;

// Appends `data` to `out` with every 255 doubled, as a Telnet stream carries it.
void Escape(const uint8_t* data, size_t length, std::vector<uint8_t>& out);
// A serial port control request: IAC SB COM-PORT `command` `value` IAC SE, the value escaped.
std::vector<uint8_t> ComRequest(uint8_t command, const std::vector<uint8_t>& value);
std::vector<uint8_t> ComRequest(uint8_t command, uint8_t value);
// kSetBaudRate's value: the rate in four bytes, most significant first.
std::vector<uint8_t> RateValue(uint32_t rate);

// What a server answered last, one slot per kind of request: a kSetControl answer goes to the
// slot of the item it names.
enum class Answer : uint8_t { Rate, DataSize, Parity, StopSize, Flow, Break, Dtr, Rts, Count };

// Where an option stands, for one direction.
enum class OptionState : uint8_t { No, Asked, Yes, Refused };

// The client's side of a Telnet connection to a serial port server, without the socket or a
// clock: it takes what the server sends in pieces of any size, hands out the data bytes and the
// replies the protocol calls for, and keeps what the server agreed to and answered. Options
// other than binary transmission, serial port control and suppress-go-ahead are refused.
class ComPortClient {
  public:
    // The opening requests: binary both ways and serial port control.
    std::vector<uint8_t> Start();

    // Reads bytes from the server: data goes to `data` (255 unescaped), replies to `reply`.
    void Read(const uint8_t* bytes, size_t length, std::vector<uint8_t>& data,
              std::vector<uint8_t>& reply);

    // Whether the server sends in binary (it will), takes binary (it does), and takes serial
    // port control (it does).
    OptionState BinaryFromServer() const { return him_[kBinary]; }
    OptionState BinaryToServer() const { return us_[kBinary]; }
    OptionState ComPortControl() const { return us_[kComPort]; }

    std::optional<uint32_t> Answered(Answer what) const {
        return answers_[static_cast<size_t>(what)];
    }
    void Forget(Answer what) { answers_[static_cast<size_t>(what)].reset(); }
    // The last modem state notified, or -1 before any.
    int ModemState() const { return modemState_; }
    // True between the bytes of a command a piece ended inside.
    bool MidCommand() const { return state_ != State::Data; }

  private:
    enum class State : uint8_t { Data, Iac, Verb, SubOption, Sub, SubIac };
    void Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& reply);
    void EndSub();

    State state_ = State::Data;
    uint8_t verb_ = 0;
    uint8_t subOption_ = 0;
    bool subCut_ = false;
    std::vector<uint8_t> sub_;
    std::array<OptionState, 256> us_{};   // options we perform
    std::array<OptionState, 256> him_{};  // options the server performs
    std::array<std::optional<uint32_t>, static_cast<size_t>(Answer::Count)> answers_;
    int modemState_ = -1;
};

}  // namespace pv::telnet
