/*
 * Tests reading a settings text of rate, parity, data bits and stop bits into LineSettings, and
 * applying it to a termios. Parsing trims spaces and tabs around each comma-separated field and
 * accepts parity letters in either case. On failure it names the first wrong field from the left,
 * with that field's trimmed text. Applying rewrites only the framing bits. It sets the speed only
 * for rates with a termios constant, returning false otherwise.
 */
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "links/line_settings.h"

namespace {

using pv::LineSettings;
using pv::Parity;
using pv::StopBits;

TEST(ParseLineSettings, ReadsValidTexts) {
    struct Case {
        std::string text;
        LineSettings want;
    };
    // Spaces and tabs around fields, upper-case letters, the odd stop size 1.5 and the extremes of
    // the rate range, 1 and 4294967295, are all read.
    const Case cases[] = {
        {"9600,n,8,1", {9600, Parity::None, 8, StopBits::One}},
        {" 115200 , E , 7 , 2 ", {115200, Parity::Even, 7, StopBits::Two}},
        {"\t300\t,o,5,1.5", {300, Parity::Odd, 5, StopBits::OneAndHalf}},
        {"250000,M,6,1", {250000, Parity::Mark, 6, StopBits::One}},
        {"1,s,8,2", {1, Parity::Space, 8, StopBits::Two}},
        {"4294967295,N,8,1", {4294967295u, Parity::None, 8, StopBits::One}},
    };
    for (const auto& c : cases) {
        auto got = pv::ParseLineSettings(c.text);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_TRUE(*got == c.want) << c.text;
    }
}

TEST(ParseLineSettings, ReadsEveryItemOfTheRateList) {
    // Each rate is read with no parity and with even parity.
    const uint32_t rates[] = {4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    for (uint32_t rate : rates) {
        for (const char* tail : {",n,8,1", ",e,8,1"}) {
            std::string text = std::to_string(rate) + tail;
            auto got = pv::ParseLineSettings(text);
            ASSERT_TRUE(got.has_value()) << text;
            EXPECT_EQ(got->rate, rate);
            EXPECT_EQ(got->parity, tail[1] == 'n' ? Parity::None : Parity::Even);
            EXPECT_EQ(got->dataBits, 8);
            EXPECT_EQ(got->stopBits, StopBits::One);
        }
    }
}

TEST(ParseLineSettings, NamesTheFirstWrongPart) {
    using Part = pv::LineSettingsFault::Part;
    struct Case {
        const char* text;
        Part part;
        const char* field;
    };
    // A wrong field count or separator is a Form fault, reported with the whole text. A rate must
    // be plain decimal digits within 32 bits, so signs, inner spaces, a decimal point and
    // 4294967296 are refused. Data bits 4, 9 and 08 are refused, as are stop bits 0, 3 and 1.0.
    // Empty fields name their own part with an empty text.
    const Case cases[] = {
        {"", Part::Empty, ""},
        {" \t ", Part::Empty, ""},
        {"abc", Part::Form, "abc"},
        {"9600,n,8", Part::Form, "9600,n,8"},
        {"9600,n,8,1,", Part::Form, "9600,n,8,1,"},
        {"9600,n,8,1,1", Part::Form, "9600,n,8,1,1"},
        {"9600;n;8;1", Part::Form, "9600;n;8;1"},
        {",n,8,1", Part::Rate, ""},
        {"0,n,8,1", Part::Rate, "0"},
        {"-9600,n,8,1", Part::Rate, "-9600"},
        {"+9600,n,8,1", Part::Rate, "+9600"},
        {"96 00,n,8,1", Part::Rate, "96 00"},
        {"9600.0,n,8,1", Part::Rate, "9600.0"},
        {"4294967296,n,8,1", Part::Rate, "4294967296"},
        {"99999999999999999999999,n,8,1", Part::Rate, "99999999999999999999999"},
        {"abc,x,9,3", Part::Rate, "abc"},  // the first wrong part from the left
        {"4800,x,8,1", Part::Parity, "x"},
        {"115200,x,9,3", Part::Parity, "x"},
        {"9600,none,8,1", Part::Parity, "none"},
        {"9600,,8,1", Part::Parity, ""},
        {"4800,n,9,1", Part::DataBits, "9"},
        {"9600,n,4,1", Part::DataBits, "4"},
        {"9600,n,,1", Part::DataBits, ""},
        {"9600, n , 08 ,1", Part::DataBits, "08"},
        {"4800,n,8,3", Part::StopBits, "3"},
        {"9600,n,8,0", Part::StopBits, "0"},
        {"9600,n,8,1.0", Part::StopBits, "1.0"},
        {"9600,n,8,", Part::StopBits, ""},
    };
    for (const Case& c : cases) {
        pv::LineSettingsFault fault;
        EXPECT_FALSE(pv::ParseLineSettings(c.text, &fault).has_value()) << '"' << c.text << '"';
        EXPECT_EQ(fault.part, c.part) << '"' << c.text << '"';
        EXPECT_EQ(fault.field, c.field) << '"' << c.text << '"';
    }
    // A text that is read leaves no fault behind.
    pv::LineSettingsFault fault{Part::Rate, "x"};
    EXPECT_TRUE(pv::ParseLineSettings("9600,n,8,1", &fault).has_value());
    EXPECT_EQ(fault.part, Part::None);
}

TEST(ApplyLineSettings, SetsFramingFlagsWhateverWasThere) {
    // Every bit the function owns; a wrong leftover in any of them fails the comparison.
    const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    struct Case {
        LineSettings in;
        tcflag_t want;  // the framing bits expected afterwards
    };
    const Case cases[] = {
        {{9600, Parity::None, 8, StopBits::One}, CS8},
        {{9600, Parity::Even, 7, StopBits::One}, CS7 | PARENB},
        {{9600, Parity::Odd, 6, StopBits::Two}, CS6 | PARENB | PARODD | CSTOPB},
        {{9600, Parity::Mark, 5, StopBits::OneAndHalf}, CS5 | PARENB | PARODD | CMSPAR | CSTOPB},
        {{9600, Parity::Space, 8, StopBits::Two}, CS8 | PARENB | CMSPAR | CSTOPB},
    };
    // Start once from all framing bits set and once from none, so stale bits must be cleared.
    for (tcflag_t seed : {framing, tcflag_t{0}}) {
        for (const auto& c : cases) {
            termios t{};
            cfmakeraw(&t);
            // The seed sets either every framing bit or none while keeping CLOCAL and CREAD, and
            // checks on the flags that are not framing show they survive.
            t.c_cflag = (t.c_cflag & ~framing) | seed | CLOCAL | CREAD;
            t.c_iflag = IGNBRK;
            ASSERT_TRUE(pv::ApplyLineSettings(c.in, t));
            EXPECT_EQ(t.c_cflag & framing, c.want) << "seed " << seed << " case " << c.want;
            EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
            EXPECT_EQ(t.c_iflag, tcflag_t(IGNBRK));
        }
    }
}

TEST(ApplyLineSettings, SetsStandardSpeedsAndLeavesOthersToTheCaller) {
    struct Case {
        uint32_t rate;
        bool standard;
        speed_t want;
    };
    // Standard rates return true and set both speeds. 250000, 31250 and 9601 have no constant, so
    // they return false and leave the seeded B1200 in both.
    const Case cases[] = {
        {50, true, B50},         {9600, true, B9600},       {115200, true, B115200},
        {921600, true, B921600}, {4000000, true, B4000000}, {250000, false, B1200},
        {31250, false, B1200},   {9601, false, B1200},
    };
    for (const auto& c : cases) {
        termios t{};
        cfsetispeed(&t, B1200);
        cfsetospeed(&t, B1200);
        LineSettings s{c.rate, Parity::None, 8, StopBits::One};
        EXPECT_EQ(pv::ApplyLineSettings(s, t), c.standard) << c.rate;
        EXPECT_EQ(cfgetospeed(&t), c.want) << c.rate;
        EXPECT_EQ(cfgetispeed(&t), c.want) << c.rate;
    }
}

}  // namespace
