/*
 * Lets every sent hex line carry a chosen block check. Usual picks a check in its usual byte
 * order, For and EndsRight hand the line's bytes to that check in the chosen order, and ToJson and
 * FromJson keep the choice in the settings. WithoutEnd and AppendedText serve the receive side and
 * the status bar.
 */
#include "hex_line_check.h"

#include <QJsonObject>

#include "hex_text.h"

namespace pv {

namespace {

const QString kCheckKey = QStringLiteral("check");
const QString kOrderKey = QStringLiteral("order");

}  // namespace

HexLineCheck HexLineCheck::Usual(const BlockCheck* check) {
    HexLineCheck c;
    c.check = check;
    if (check) {
        c.order = check->usualOrder;
    }
    return c;
}

QByteArray HexLineCheck::For(const QByteArray& line) const {
    if (!check || line.isEmpty()) {
        return {};
    }
    const std::vector<uint8_t> bytes =
        check->Append(reinterpret_cast<const uint8_t*>(line.constData()),
                      static_cast<size_t>(line.size()), order);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The size test needs at least one byte beyond the check's own Bytes(): with a 2-byte check, 2
// bytes give false before the check is asked.
bool HexLineCheck::EndsRight(QByteArrayView bytes) const {
    return check && bytes.size() > check->Bytes() &&
           check->EndsRight(reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<size_t>(bytes.size()), order);
}

QByteArrayView WithoutEnd(const QByteArray& packet, const QByteArray& end) {
    const QByteArrayView all(packet);
    // An empty end, or a packet that does not end with it, leaves the packet whole; with end "0D
    // 0A", "01 02 0D 0A" becomes "01 02".
    return !end.isEmpty() && packet.endsWith(end) ? all.chopped(end.size()) : all;
}

QJsonValue HexLineCheck::ToJson() const {
    if (!check) {
        return QJsonObject{{kCheckKey, QStringLiteral("none")}};
    }
    return QJsonObject{{kCheckKey, QString::fromLatin1(check->name)},
                       {kOrderKey, QString::fromLatin1(ByteOrderName(order))}};
}

HexLineCheck HexLineCheck::FromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    const QByteArray name = o.value(kCheckKey).toString().toLatin1();
    HexLineCheck c = Usual(FindBlockCheck(std::string_view(name.constData(), name.size())));
    const QByteArray order = o.value(kOrderKey).toString().toLatin1();
    ByteOrder stored;
    // An unknown name gives no check, and then the order is not read; an unreadable order keeps
    // the check's usual order.
    if (c.check && ParseByteOrder(std::string_view(order.constData(), order.size()), &stored)) {
        c.order = stored;
    }
    return c;
}

QString AppendedText(const QByteArray& appended) {
    if (appended.isEmpty()) {
        return {};
    }
    // trimmed drops the blank that FormatHexLine puts after the last byte.
    return QStringLiteral("+ ") + FormatHexLine(appended).trimmed();
}

}  // namespace pv
