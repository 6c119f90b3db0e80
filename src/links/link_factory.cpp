#include "link_factory.h"

#include "net_link.h"
#include "rfc2217_link.h"
#include "serial_link.h"
#include "server_link.h"
#include "udp_link.h"

namespace pv {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

template <class L, class T>
std::unique_ptr<Link> Make(const T& target) {
    return std::make_unique<L>(target);
}

}  // namespace

std::unique_ptr<Link> MakeLink(const LinkTarget& target) {
    // One line per kind of link.
    return std::visit(Overloaded{
                          [](const SerialTarget& t) {
                              // A port on a device server is named, and opened, as a serial one.
                              return IsRemotePortName(t.portName) ? Make<Rfc2217Link>(t)
                                                                  : Make<SerialLink>(t);
                          },
                          [](const NetTarget& t) { return Make<NetLink>(t); },
                          [](const ServerTarget& t) { return Make<ServerLink>(t); },
                          [](const UdpTarget& t) { return Make<UdpLink>(t); },
                      },
                      target);
}

}  // namespace pv
