#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "open_failure.h"

namespace pv {

// "192.168.1.7:40312": how a peer or a local end is named in the transcript and status bar.
std::string AddressText(const sockaddr_in& address);

// The address to bind or send to, or the failure an open reports for it (BadAddress, BadPort);
// `portText` is read as ParseNetPort reads it.
OpenFailure ReadSocketAddress(const std::string& address, const std::string& portText,
                              sockaddr_in* out);

// Why bind() to `address`:`port` failed with `error`: the port is taken (and by which
// program, where the system tells), the address is not this machine's, or the system's reason.
OpenFailure BindFailure(int error, const std::string& address, uint16_t port, bool udp);

}  // namespace pv
