#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace pv {

// One port as the system lists it: the name the serial link opens, and what the system says
// the device is (empty when it says nothing).
struct PortEntry {
    QString name;
    QString description;
    bool operator==(const PortEntry& other) const {
        return name == other.name && description == other.description;
    }
};

// What an enumeration gives, in the system's order. A plain list of names is a complete
// answer too: those ports simply have no description.
struct PortEntries {
    PortEntries() = default;
    PortEntries(const QStringList& names);  // NOLINT(google-explicit-constructor)
    PortEntries(QList<PortEntry> list) : entries(std::move(list)) {}  // NOLINT
    QList<PortEntry> entries;
};

using PortEnumerator = std::function<PortEntries()>;

// The system's own enumeration of serial ports, with their descriptions.
PortEntries SystemPorts();

// The ports to offer: each name trimmed of characters 0 to 32 at both ends and round-tripped
// through the locale encoding; COM1 to COM16 when there are none. Nothing is filtered. An
// enumeration that throws counts as one that found nothing.
QList<PortEntry> BuildPortEntries(const PortEnumerator& enumerate = SystemPorts);
// The names alone.
QStringList BuildPortList(const PortEnumerator& enumerate = SystemPorts);

// Whether two port names, as typed, name one device: the same character device however it is
// reached (COM1 and /dev/ttyS0, a link in /dev/serial/by-id and its target), or the same path
// when either cannot be looked at.
bool SameDevice(const QString& a, const QString& b);

// The tool tip of a port's item: "ttyUSB0 - FT232R USB UART"; empty with no description.
QString PortToolTip(const PortEntry& entry);

}  // namespace pv
