/*
 * Lists the serial ports to offer and tells whether two port names reach one device.
 * BuildPortEntries calls an enumerator (by default SystemPorts, over QSerialPortInfo), cleans each
 * name and description, and falls back to COM1 to COM16. BuildPortList and PortToolTip are views
 * of those entries. SameDevice maps names through the serial link's DevicePathFor and compares
 * what stat finds.
 */
#include "port_list.h"

#include <QSerialPortInfo>

#include <sys/stat.h>

#include <string>

#include "links/serial_link.h"

namespace pv {

namespace {

// Control characters and blanks, the same set at both ends; QString::trimmed would also
// strip Unicode spaces that may belong to a name.
bool IsTrimmed(QChar c) {
    // Covers NUL to space, so a trailing tab or newline goes while a space inside a name stays.
    return c.unicode() <= 32;
}

QString TrimControls(const QString& name) {
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && IsTrimmed(name.at(begin))) {
        ++begin;
    }
    while (end > begin && IsTrimmed(name.at(end - 1))) {
        --end;
    }
    // For "  ttyUSB0\n", begin stops at 2 and end at 9, leaving ttyUSB0; an all-blank name gives
    // an empty string.
    return name.mid(begin, end - begin);
}

}  // namespace

PortEntries::PortEntries(const QStringList& names) {
    entries.reserve(names.size());
    for (const QString& name : names) {
        entries.append({name, QString()});
    }
}

PortEntries SystemPorts() {
    PortEntries found;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    found.entries.reserve(ports.size());
    for (const QSerialPortInfo& port : ports) {
        found.entries.append({port.portName(), port.description()});
    }
    return found;
}

QList<PortEntry> BuildPortEntries(const PortEnumerator& enumerate) {
    QList<PortEntry> result;
    try {
        for (const PortEntry& port : enumerate().entries) {
            // simplified trims the description and folds each inner run of whitespace into one
            // space.
            result.append({QString::fromLocal8Bit(TrimControls(port.name).toLocal8Bit()),
                           port.description.simplified()});
        }
    } catch (...) {
        // A failing enumeration must not take the window with it: offer what came before.
    }
    if (result.isEmpty()) {
        for (int i = 1; i <= 16; ++i) {
            result.append({QStringLiteral("COM%1").arg(i), QString()});
        }
    }
    return result;
}

QStringList BuildPortList(const PortEnumerator& enumerate) {
    QStringList names;
    for (const PortEntry& port : BuildPortEntries(enumerate)) {
        names.append(port.name);
    }
    return names;
}

QString PortToolTip(const PortEntry& entry) {
    if (entry.description.isEmpty()) {
        return {};
    }
    return entry.name + QStringLiteral(" - ") + entry.description;
}

bool SameDevice(const QString& a, const QString& b) {
    const std::string pathA = DevicePathFor(a.toLocal8Bit().toStdString());
    const std::string pathB = DevicePathFor(b.toLocal8Bit().toStdString());
    struct stat sa {};
    struct stat sb {};
    // Device numbers decide only when both paths exist as character devices; stat follows links,
    // so a by-id link matches its target. Otherwise the mapped paths are compared as text.
    if (::stat(pathA.c_str(), &sa) == 0 && ::stat(pathB.c_str(), &sb) == 0 && S_ISCHR(sa.st_mode) &&
        S_ISCHR(sb.st_mode)) {
        return sa.st_rdev == sb.st_rdev;
    }
    return pathA == pathB;
}

}  // namespace pv
