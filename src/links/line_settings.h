#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pv {

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

// The framing of a serial line as read from a text such as "115200,n,8,1".
struct LineSettings {
    uint32_t rate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    bool operator==(const LineSettings& o) const {
        return rate == o.rate && parity == o.parity && dataBits == o.dataBits &&
               stopBits == o.stopBits;
    }
};

// Which part of a settings text cannot be read: the first from the left that is wrong.
struct LineSettingsFault {
    enum class Part { None, Empty, Form, Rate, Parity, DataBits, StopBits };
    Part part = Part::None;
    std::string field;  // the wrong field without its blanks; Form: the whole text
};

// Reads "rate,parity,data,stop": a positive decimal rate, parity n/e/o/m/s in either case,
// 5 to 8 data bits, stop bits 1, 1.5 or 2; blanks around each field are allowed. Anything
// else gives nothing, and `fault`, when given, says which part is wrong.
std::optional<LineSettings> ParseLineSettings(const std::string& text,
                                              LineSettingsFault* fault = nullptr);

// Writes the framing into `t` (character size, parity, stop bits and, for rates that have a
// termios constant, both speeds); no other flag is touched. Returns false when the rate has no
// constant: `t` then keeps its speeds and the caller sets the rate with SetCustomRate.
[[nodiscard]] bool ApplyLineSettings(const LineSettings& settings, termios& t);

}  // namespace pv
