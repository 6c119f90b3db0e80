#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include "block_check.h"

namespace pv {

// The block check appended to every hex line sent: none, or one of BlockChecks() in a byte
// order. The hex field itself never holds it.
struct HexLineCheck {
    const BlockCheck* check = nullptr;
    ByteOrder order = ByteOrder::LittleFirst;

    // `check` in its usual byte order.
    static HexLineCheck Usual(const BlockCheck* check);
    // The bytes that go out after `line`: empty with no check, and for an empty line, which
    // sends nothing.
    QByteArray For(const QByteArray& line) const;
    // True when `bytes` end with the right check of the bytes before it, of which there must
    // be at least one: a check alone covers nothing. False with no check.
    bool EndsRight(QByteArrayView bytes) const;

    // As the settings file keeps it: {"check": "crc16-modbus", "order": "le"}, or
    // {"check": "none"}. Anything unreadable, or a name no longer known, reads as none.
    QJsonValue ToJson() const;
    static HexLineCheck FromJson(const QJsonValue& value);

    bool operator==(const HexLineCheck& other) const {
        return check == other.check && (!check || order == other.order);
    }
};

// What the check of a received packet covers and ends with: `packet` less the end bytes `end`
// that ended it, when it ends with them.
QByteArrayView WithoutEnd(const QByteArray& packet, const QByteArray& end);

// "+ C4 0B", as the status bar shows what was appended; empty for nothing.
QString AppendedText(const QByteArray& appended);

}  // namespace pv
