// The framing text of a serial port ("115200,n,8,1"), as stored in the settings file.
#include <termios.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "links/line_settings.h"

namespace {

// Builds the canonical text by indexing the parity and stop-bit enums into these tables. The round
// trip below holds only while the enum order matches them: rate 115200, parity 0, 8 bits and stop
// 0 give "115200,n,8,1".
std::string Format(const pv::LineSettings& s) {
    static const char kParity[] = {'n', 'e', 'o', 'm', 's'};
    static const char* const kStop[] = {"1", "1.5", "2"};
    return std::to_string(s.rate) + "," + kParity[static_cast<int>(s.parity)] + "," +
           std::to_string(s.dataBits) + "," + kStop[static_cast<int>(s.stopBits)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<pv::LineSettings> parsed = pv::ParseLineSettings(text);
    if (!parsed) {
        return 0;
    }
    const pv::LineSettings& s = *parsed;
    // These bounds keep the table indexes in Format and kSize inside their tables.
    Check(s.rate > 0);
    Check(s.dataBits >= 5 && s.dataBits <= 8);
    Check(static_cast<int>(s.parity) >= 0 && static_cast<int>(s.parity) <= 4);
    Check(static_cast<int>(s.stopBits) >= 0 && static_cast<int>(s.stopBits) <= 2);
    // What was accepted reads back the same from its plain form.
    Check(pv::ParseLineSettings(Format(s)) == parsed);

    // Start from a termios full of other flags: only the framing bits may change.
    termios t;
    std::memset(&t, 0, sizeof t);
    // Every control bit is set and the input flags carry an arbitrary pattern, so any change
    // outside the framing bits shows up.
    t.c_cflag = static_cast<tcflag_t>(~0u);
    t.c_iflag = 0x1234;
    cfsetispeed(&t, B300);
    cfsetospeed(&t, B300);
    const termios before = t;
    const bool known = pv::ApplyLineSettings(s, t);

    // The baud fields are in the mask because setting a speed rewrites them.
    const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD | CBAUDEX | CIBAUD;
    Check((t.c_cflag & ~framing) == (before.c_cflag & ~framing));
    Check(t.c_iflag == before.c_iflag && t.c_oflag == before.c_oflag &&
          t.c_lflag == before.c_lflag);

    static const tcflag_t kSize[] = {CS5, CS6, CS7, CS8};
    // Indexed from 5 data bits; for example, 8 selects CS8.
    Check((t.c_cflag & CSIZE) == kSize[s.dataBits - 5]);

    // All three parity bits are compared together, so a stray bit fails too.
    const tcflag_t parity = t.c_cflag & (PARENB | PARODD | CMSPAR);
    switch (s.parity) {
        case pv::Parity::None:
            Check(parity == 0);
            break;
        case pv::Parity::Even:
            Check(parity == PARENB);
            break;
        case pv::Parity::Odd:
            Check(parity == (PARENB | PARODD));
            break;
        case pv::Parity::Mark:
            Check(parity == (PARENB | PARODD | CMSPAR));
            break;
        case pv::Parity::Space:
            Check(parity == (PARENB | CMSPAR));
            break;
    }
    // CSTOPB stands for both 1.5 and 2 stop bits.
    Check(((t.c_cflag & CSTOPB) != 0) == (s.stopBits != pv::StopBits::One));

    if (known) {
        // A known rate must set a real speed, the same for input and output.
        Check(cfgetospeed(&t) != B0);
        Check(cfgetispeed(&t) == cfgetospeed(&t));
    } else {
        // No constant: the speeds stay for the custom rate call to set.
        Check(cfgetospeed(&t) == cfgetospeed(&before));
        Check(cfgetispeed(&t) == cfgetispeed(&before));
    }
    return 0;
}
