/*
 * Converts between IPv4 socket addresses and what the links report. It formats an address as
 * address:port, builds a sockaddr_in from user text after NetTargetFault has checked it, and
 * classifies a bind errno into an OpenFailure.
 */
#include "socket_address.h"

#include <arpa/inet.h>

#include <cerrno>

#include "device_probe.h"
#include "net_link.h"

namespace pv {

std::string AddressText(const sockaddr_in& address) {
    // Zeroed, so a failed inet_ntop leaves an empty address before the port.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

OpenFailure ReadSocketAddress(const std::string& address, const std::string& portText,
                              sockaddr_in* out) {
    // `out` is written only when the check passes; on a fault it is left untouched.
    OpenFailure failure = NetTargetFault(address, portText);
    if (failure.kind == OpenFailure::Kind::None) {
        *out = sockaddr_in{};
        out->sin_family = AF_INET;
        out->sin_addr.s_addr = ParseNetAddress(address);
        out->sin_port = htons(*ParseNetPort(portText));
    }
    return failure;
}

OpenFailure BindFailure(int error, const std::string& address, uint16_t port, bool udp) {
    OpenFailure f;
    f.error = error;
    f.address = address;
    f.port = port;
    f.udp = udp;
    switch (error) {
        case EADDRINUSE:
            f.kind = OpenFailure::Kind::AddressInUse;
            // Only a taken port looks up the process holding it.
            f.holderPid = PortHolder(port, udp);
            f.holderName = ProcessName(f.holderPid);
            break;
        case EADDRNOTAVAIL:
            f.kind = OpenFailure::Kind::NotLocal;
            break;
        default:
            f.kind = OpenFailure::Kind::System;
    }
    return f;
}

}  // namespace pv
