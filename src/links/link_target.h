#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace pv {

// How a serial port paces its output.
enum class FlowControl : uint8_t { None, RtsCts, XonXoff };

// The texts of a target are as typed (8-bit, locale encoding); the link reads them when it
// opens, so that a text that cannot be read fails that open with its reason.

// A serial port with its line settings.
struct SerialTarget {
    std::string portName;
    std::string lineSettings;  // such as "115200,n,8,1"
    FlowControl flow = FlowControl::None;

    const std::string& Name() const { return portName; }
    const std::string& Settings() const { return lineSettings; }
};

// A TCP connection to an IPv4 address and port, as a client.
struct NetTarget {
    std::string address;
    std::string tcpPort;

    std::string Name() const { return address + ":" + tcpPort; }
    std::string Settings() const { return {}; }
};

// A TCP listener on an address of this machine (0.0.0.0 for all) and port, serving several
// clients at once.
struct ServerTarget {
    std::string address;
    std::string tcpPort;

    std::string Name() const { return address + ":" + tcpPort; }
    std::string Settings() const { return {}; }
};

// UDP datagrams to an IPv4 address and port, sent from `localPort` (empty: the system picks).
struct UdpTarget {
    std::string address;
    std::string udpPort;
    std::string localPort;

    std::string Name() const { return address + ":" + udpPort; }
    std::string Settings() const { return {}; }
};

// What to open: one kind of link with that kind's fields. A new kind adds its struct here and
// its link class to MakeLink (link_factory.cpp).
using LinkTarget = std::variant<SerialTarget, NetTarget, ServerTarget, UdpTarget>;

// The kinds, numbered as the targets above. The settings' TYPE reads 0 as the serial page and
// any other number as the network page, so a new kind is stored under a key of its own.
enum LinkKind : uint8_t { kSerialLink = 0, kNetLink = 1, kServerLink = 2, kUdpLink = 3 };

inline LinkKind KindOf(const LinkTarget& target) {
    return static_cast<LinkKind>(target.index());
}

// The port or the address and port: how the user names the link.
inline std::string TargetName(const LinkTarget& target) {
    return std::visit([](const auto& t) { return std::string(t.Name()); }, target);
}
// The line settings, for a kind that has them; empty otherwise.
inline std::string TargetSettings(const LinkTarget& target) {
    return std::visit([](const auto& t) { return std::string(t.Settings()); }, target);
}

static_assert(std::is_same_v<std::variant_alternative_t<kNetLink, LinkTarget>, NetTarget> &&
                  std::is_same_v<std::variant_alternative_t<kUdpLink, LinkTarget>, UdpTarget>,
              "LinkKind numbers the targets in their order");

}  // namespace pv
