#pragma once

#include <QStringList>

#include <functional>

namespace pv {

// Names as the system enumerates them, in its order.
using PortEnumerator = std::function<QStringList()>;

// The system's own enumeration of serial ports.
QStringList SystemPortNames();

// The names to offer: each trimmed of characters 0 to 32 at both ends and round-tripped
// through the locale encoding; COM1 to COM16 when there are none. Nothing is filtered.
QStringList BuildPortList(const PortEnumerator& enumerate = SystemPortNames);

}  // namespace pv
