#include "port_list.h"

#include <QSerialPortInfo>

namespace pv {

namespace {

// Control characters and blanks, the same set at both ends; QString::trimmed would also
// strip Unicode spaces that may belong to a name.
bool IsTrimmed(QChar c) {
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
    return name.mid(begin, end - begin);
}

}  // namespace

QStringList SystemPortNames() {
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    names.reserve(ports.size());
    for (const QSerialPortInfo& port : ports) {
        names.append(port.portName());
    }
    return names;
}

QStringList BuildPortList(const PortEnumerator& enumerate) {
    QStringList result;
    for (const QString& name : enumerate()) {
        result.append(QString::fromLocal8Bit(TrimControls(name).toLocal8Bit()));
    }
    if (result.isEmpty()) {
        for (int i = 1; i <= 16; ++i) {
            result.append(QStringLiteral("COM%1").arg(i));
        }
    }
    return result;
}

}  // namespace pv
