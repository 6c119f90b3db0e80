#pragma once

#include <cstdint>
#include <string>

#include "line_settings.h"

namespace pv {

// Why the last open of a link failed, as the system told it at that moment. The open itself
// still answers only yes or no; the window reads this beside the answer to tell the user why.
struct OpenFailure {
    enum class Kind {
        None,             // the last open succeeded, or none was made
        NoDevice,         // nothing at `path`, or no device behind the node
        AccessDenied,     // the system refused `path`; `group` is set when joining it would help
        Held,             // someone else holds `path`; `holderPid` and `holderName` when known
        Directory,        // `path` is a folder
        PlainFile,        // `path` is an ordinary file
        NotSerial,        // `path` is another kind of device or file, not a serial port
        BadSettings,      // the line settings cannot be read; `settings` says which part
        BadAddress,       // `address` is no IPv4 address
        BadPort,          // `portText` is no TCP port from 1 to 65535
        Refused,          // nothing listens at `address`:`port`
        NoAnswer,         // `address`:`port` gave no answer for `waitedMs`
        HostUnreachable,  // no route to the host `address`
        NetworkDown,      // the network is down or has no route towards `address`
        System,           // anything else; `error` holds the system's error number
        // A serial port on a device server at `address`:`port`:
        ServerRefused,   // the server refused `remote` (`remoteValue` as typed)
        ServerNoAnswer,  // the server did not answer the request for `remote` in `waitedMs`
        ServerClosed,    // the server closed the connection while the port was set up
        AddressInUse,    // `address`:`port` is taken; `holderPid` and `holderName` when known
        NotLocal,        // `address` is not an address of this machine, so nothing can listen on it
    };
    // What a device server was asked for.
    enum class Remote { None, Binary, ComPort, Rate, DataBits, Parity, StopBits, Flow };

    Kind kind = Kind::None;
    int error = 0;  // the errno behind it, 0 when none applies

    // Serial.
    std::string path;              // the device path that was tried
    std::string group;             // AccessDenied: the device's group, when it grants access
    bool groupNeedsLogin = false;  // the user is listed in `group`, but this session predates it
    int holderPid = 0;             // Held, AddressInUse: the holder's process id, 0 when not told
    std::string holderName;  // Held, AddressInUse: the holder's process name, empty when unreadable
    LineSettingsFault settings;  // BadSettings: the part that is wrong

    // Network.
    std::string address;
    uint16_t port = 0;
    std::string portText;  // BadPort: the port as typed
    bool udp = false;      // the port is a UDP one
    long waitedMs = 0;     // NoAnswer: how long the connect was given
    Remote remote = Remote::None;
    std::string remoteValue;
};

}  // namespace pv
