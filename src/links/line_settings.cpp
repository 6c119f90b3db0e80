/*
 * Parses a rate,parity,data,stop text such as "9600,N,8,1" into LineSettings and writes those
 * settings into a termios. ParseLineSettings splits on commas, trims blanks and spaces, and checks
 * the four fields in order, reporting the first bad one through the optional fault.
 * ApplyLineSettings then sets the size, parity and stop bits and picks the rate's B-constant.
 */
#include "line_settings.h"

#include <limits>
#include <vector>

namespace pv {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b])) {
        ++b;
    }
    while (e > b && IsBlank(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // With no comma left, find gives npos and the substring takes the rest; an empty field
        // between two commas is kept, so "9600,,8,1" still has four fields.
        fields.push_back(Trim(text.substr(start, comma - start)));
        if (comma == std::string::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

std::optional<uint32_t> ParseRate(const std::string& s) {
    if (s.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checking after each digit stops an overflow: "4294967296" fails at its last digit, one
        // past the largest uint32_t.
        if (value > std::numeric_limits<uint32_t>::max()) {
            return std::nullopt;
        }
    }
    // A rate of zero, written "0" or "000", is refused.
    if (value == 0) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<Parity> ParseParity(const std::string& s) {
    // Exactly one letter in either case; "None" and "" are both refused.
    if (s.size() != 1) {
        return std::nullopt;
    }
    switch (s[0]) {
        case 'n':
        case 'N':
            return Parity::None;
        case 'e':
        case 'E':
            return Parity::Even;
        case 'o':
        case 'O':
            return Parity::Odd;
        case 'm':
        case 'M':
            return Parity::Mark;
        case 's':
        case 'S':
            return Parity::Space;
        default:
            return std::nullopt;
    }
}

std::optional<StopBits> ParseStopBits(const std::string& s) {
    if (s == "1") {
        return StopBits::One;
    }
    if (s == "1.5") {
        return StopBits::OneAndHalf;
    }
    if (s == "2") {
        return StopBits::Two;
    }
    return std::nullopt;
}

struct RateConstant {
    uint32_t rate;
    speed_t constant;
};

// The rates that have a termios B-constant; ApplyLineSettings fails for any rate not listed.
constexpr RateConstant kRateConstants[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> RateConstantFor(uint32_t rate) {
    for (const auto& rc : kRateConstants) {
        if (rc.rate == rate) {
            return rc.constant;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<LineSettings> ParseLineSettings(const std::string& text, LineSettingsFault* fault) {
    using Part = LineSettingsFault::Part;
    // Records the failing part and its field when the caller passed a fault, and gives no
    // settings.
    const auto refuse = [&](Part part, const std::string& field) -> std::optional<LineSettings> {
        if (fault != nullptr) {
            *fault = {part, field};
        }
        return std::nullopt;
    };
    // Text that is empty or only blanks is its own fault, apart from a malformed one.
    if (Trim(text).empty()) {
        return refuse(Part::Empty, {});
    }
    const std::vector<std::string> f = SplitFields(text);
    // "9600,N,8" gives three fields and is refused as Form with the whole text.
    if (f.size() != 4) {
        return refuse(Part::Form, text);
    }
    const std::optional<uint32_t> rate = ParseRate(f[0]);
    if (!rate) {
        return refuse(Part::Rate, f[0]);
    }
    const std::optional<Parity> parity = ParseParity(f[1]);
    if (!parity) {
        return refuse(Part::Parity, f[1]);
    }
    // One digit from 5 to 8; later f[2][0] - '0' turns '7' into 7.
    if (f[2].size() != 1 || f[2][0] < '5' || f[2][0] > '8') {
        return refuse(Part::DataBits, f[2]);
    }
    const std::optional<StopBits> stop = ParseStopBits(f[3]);
    if (!stop) {
        return refuse(Part::StopBits, f[3]);
    }
    // Success clears the fault, so one left from an earlier call does not remain.
    if (fault != nullptr) {
        *fault = {};
    }
    LineSettings s;
    s.rate = *rate;
    s.parity = *parity;
    s.dataBits = f[2][0] - '0';
    s.stopBits = *stop;
    return s;
}

bool ApplyLineSettings(const LineSettings& settings, termios& t) {
    // Every size, parity and stop bit is cleared first so leftovers in the incoming termios cannot
    // mix with the new ones; other c_cflag bits stay.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    switch (settings.dataBits) {
        case 5:
            t.c_cflag |= CS5;
            break;
        case 6:
            t.c_cflag |= CS6;
            break;
        case 7:
            t.c_cflag |= CS7;
            break;
        // ParseLineSettings only gives 5 to 8; any other value is written as 8 bits.
        default:
            t.c_cflag |= CS8;
            break;
    }
    switch (settings.parity) {
        case Parity::None:
            break;
        case Parity::Even:
            t.c_cflag |= PARENB;
            break;
        case Parity::Odd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case Parity::Mark:
            // CMSPAR fixes the parity bit: with PARODD it is always 1 (mark), without it always 0
            // (space).
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case Parity::Space:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
    // There is no 1.5 setting in termios; UARTs send 1.5 stop bits when asked for 2 with
    // 5 data bits, so both map to CSTOPB.
    if (settings.stopBits != StopBits::One) {
        t.c_cflag |= CSTOPB;
    }

    // The rate is checked after the flags are written, so on false `t` already holds the new size,
    // parity and stop bits but its old speeds.
    auto constant = RateConstantFor(settings.rate);
    if (!constant) {
        return false;
    }
    cfsetispeed(&t, *constant);
    cfsetospeed(&t, *constant);
    return true;
}

}  // namespace pv
