#pragma once

#include <QString>

#include "hex_line_check.h"
#include "packet_splitter.h"

namespace pv {

// How the receive views show what arrives; the defaults are the plain byte views.
enum class TextEncoding { Bytes, Utf8, Gb18030, Big5 };
enum class Timestamps { Off, Time, Delta };

struct ViewOptions {
    TextEncoding encoding = TextEncoding::Bytes;
    Timestamps timestamps = Timestamps::Off;
    bool checkFrames = false;
    PacketRules packets;  // all off: lines end at byte 13
    // In packet mode, the check each packet ends with; none: packets are checked as frames
    // when checkFrames is on.
    HexLineCheck packetCheck;
    bool showSent = false;  // what the window sends shows in the views too

    bool operator==(const ViewOptions& o) const {
        return encoding == o.encoding && timestamps == o.timestamps &&
               checkFrames == o.checkFrames && packets == o.packets &&
               packetCheck == o.packetCheck && showSent == o.showSent;
    }
    bool operator!=(const ViewOptions& o) const { return !(*this == o); }
};

// The names the settings file stores; a name not in the list reads as the default.
QString EncodingName(TextEncoding encoding);
TextEncoding EncodingFromName(const QString& name);
QString TimestampsName(Timestamps timestamps);
Timestamps TimestampsFromName(const QString& name);

}  // namespace pv
