#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

#include "send_composer.h"
#include "view_options.h"

namespace pv {

// A named command the user keeps to send again: a text frame with its own SOH, BCC and CR
// choices, or a hex line; bound to F1..F12 or to no key.
struct SendCommand {
    enum Kind { Text, Hex };
    static constexpr int kMaxKey = 12;

    QString name;
    Kind kind = Text;
    QString text;
    SendOptions framing;  // a text command's; a hex line has none
    int key = 0;          // 1..12 for F1..F12, 0 for none

    // The bytes it sends.
    // The bytes it sends; a text command's text in `encoding`.
    QByteArray Frame(TextEncoding encoding = TextEncoding::Bytes) const;
    bool operator==(const SendCommand& o) const;
};

using CommandList = QList<SendCommand>;

// As the settings file keeps them: an array of objects with name, kind ("text" or "hex"),
// text, framing ({"soh": "01" or null, "bcc", "cr"}) and key ("F1".."F12" or "").
// Entries that cannot be read are left out.
QJsonArray CommandsToJson(const CommandList& commands);
CommandList CommandsFromJson(const QJsonArray& array);

// The plain file the list is exported to and imported from (UTF-8): a comment line, then one
// command a line, its fields separated by tabs:
//   key  kind  framing  name  text
// key "F1".."F12" or "-"; kind "text" or "hex"; framing "-" or words among "soh=XX", "bcc",
// "cr" separated by commas; name and text with tab, line feed, carriage return and backslash
// written \t \n \r \\. Lines that are empty or start with '#' are skipped.
// Read back, the framing may also be written as the runner's script writes it: words
// separated by blanks or commas, a bare "soh" for 01, "soh=X" with one digit, "none".
// A hex command's line must follow the hex line rule.
QByteArray WriteCommandFile(const CommandList& commands);

struct CommandFileResult {
    enum Fault {
        NoFault,
        NotUtf8,
        FieldCount,
        UnknownKey,
        UnknownKind,
        BadFraming,
        BadEscape,
        BadHex
    };
    bool ok = false;
    CommandList commands;
    int errorLine = 0;  // 1-based, when !ok
    Fault fault = NoFault;
    // What the fault is about: the number of fields, the key, kind or framing word as written,
    // or a hex command's text.
    QString found;
    HexLineResult hex;  // BadHex: where the text breaks the rule
};
CommandFileResult ReadCommandFile(const QByteArray& bytes);

}  // namespace pv
