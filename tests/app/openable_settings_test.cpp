/*
 * Checks that OpenableSettings chooses the baud text, network address and network port one by one:
 * the typed value when it could open, else the stored one, else the default, while the link type
 * and serial port name pass through from the typed settings.
 */
#include "app/openable_settings.h"

#include <gtest/gtest.h>

namespace pv {
namespace {

// Sets only the three texts under test; every other field keeps its StoredSettings default.
StoredSettings Link(const char* settings, const char* ip, const char* port) {
    StoredSettings s;
    s.comBaudRate = settings;
    s.netIP = ip;
    s.netPort = port;
    return s;
}

TEST(OpenableSettings, ATextThatCouldNeverOpenIsNotStored) {
    // The third row shows the per-field choice: the typed address is kept, while 'abc' and
    // '5003abc' cannot open, so baud and port come from the file.
    struct Case {
        StoredSettings typed;
        StoredSettings stored;
        StoredSettings kept;
    } cases[] = {
        {Link("9600,e,7,1", "127.0.0.1", "6000"), Link("4800,n,8,1", "10.0.0.1", "7000"),
         Link("9600,e,7,1", "127.0.0.1", "6000")},
        {Link("4800,x,8,1", "abc", "70000"), Link("4800,n,8,1", "10.0.0.1", "7000"),
         Link("4800,n,8,1", "10.0.0.1", "7000")},
        {Link("abc", "127.0.0.1", "5003abc"), Link("9600,n,8,1", "10.0.0.1", "1"),
         Link("9600,n,8,1", "127.0.0.1", "1")},
        // A file written before these texts were checked may hold one that cannot open.
        {Link("", "999.1.1.1", ""), Link("1,n,9,1", "x", "0"),
         Link("115200,n,8,1", "192.168.1.101", "5003")},
        {Link("9600,n,8,1", "255.255.255.255", "65535"), StoredSettings{},
         Link("9600,n,8,1", "255.255.255.255", "65535")},
    };
    for (const Case& c : cases) {
        StoredSettings typed = c.typed;
        typed.type = 1;
        typed.comPortName = "ttyUSB7";
        const StoredSettings s = OpenableSettings(typed, c.stored);
        const std::string what = c.typed.comBaudRate.toStdString() + " " +
                                 c.typed.netIP.toStdString() + " " + c.typed.netPort.toStdString();
        EXPECT_EQ(s.comBaudRate, c.kept.comBaudRate) << what;
        EXPECT_EQ(s.netIP, c.kept.netIP) << what;
        EXPECT_EQ(s.netPort, c.kept.netPort) << what;
        EXPECT_EQ(s.type, 1) << what;
        EXPECT_EQ(s.comPortName, "ttyUSB7") << what;  // any name may be tried
    }
}

}  // namespace
}  // namespace pv
