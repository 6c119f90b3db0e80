#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <vector>

#include "links/link_target.h"
#include "views/hex_line_check.h"
#include "views/packet_splitter.h"

namespace pv::run {

// One step of a script, ready to run: texts are already framed and unescaped, hex lines read,
// and every `repeat` knows its `end`.
struct Step {
    enum class Kind {
        Send,
        SendHex,
        ExpectText,
        ExpectRegex,
        ExpectHex,
        ExpectFrame,
        ExpectCheck,
        Wait,
        Repeat,
        End,
        Flush,
        Dtr,
        Rts,
        Break,
        Packet
    };

    Kind kind = Kind::Send;
    int line = 0;              // in the script, from 1
    QString source;            // the step as written, without its comment and outer blanks
    QByteArray bytes;          // Send, SendHex: what goes out; ExpectText, ExpectHex: what to find
    QByteArray anyByte;        // ExpectHex with ??: per byte of `bytes`, 1 where any byte will do
    QRegularExpression regex;  // ExpectRegex: over the received bytes, one character per byte
    uint8_t soh = 0x01;        // ExpectFrame
    HexLineCheck check;        // ExpectCheck; ExpectHex: the check after `bytes`, if any
    int ms = 0;                // Expect*: the time allowed; Wait: how long
    int count = 0;             // Repeat: how many times
    int jump = -1;             // Repeat: index of its End; End: index of its Repeat
    bool on = false;           // Dtr, Rts: raise the line, or drop it
    PacketRules packets;       // Packet: the rules from now on (none on: packets off)

    bool IsExpect() const {
        return kind == Kind::ExpectText || kind == Kind::ExpectRegex || kind == Kind::ExpectHex ||
               kind == Kind::ExpectFrame || kind == Kind::ExpectCheck;
    }
    // Expects that only packets can answer: those of a block check.
    bool NeedsPackets() const { return kind == Kind::ExpectCheck || check.check; }
    // dtr, rts and break: steps only a serial port with modem lines can carry out.
    bool SetsLine() const { return kind == Kind::Dtr || kind == Kind::Rts || kind == Kind::Break; }
};

struct ScriptError {
    int line = 0;
    QString message;
};

struct Script {
    std::vector<Step> steps;
    std::vector<ScriptError> errors;  // in the order of their lines; steps are void unless empty
};

// The time an expect allows when its step names none.
constexpr int kDefaultWithinMs = 1000;
// The largest number a script may write (a time in milliseconds or a count).
constexpr int kMaxNumber = 2147483647;
// How many characters of a step or of a script's text a message quotes.
constexpr int kQuotedChars = 80;

// Reads a script: UTF-8 text (a leading byte order mark is skipped), one step per line (LF or
// CR LF), `#` starts a comment.
Script ReadScript(const QByteArray& text);

// How a message names a link of `kind`, as the options that open it do: "a TCP link" for
// --tcp, "a TCP server link" for --listen, "a UDP link" for --udp, "a serial port".
QString LinkKindWords(LinkKind kind);

// Adds the errors of steps the link cannot carry out: dtr, rts and break on a network link,
// which has no modem lines, rts where RTS/CTS flow control drives the line.
void CheckLineSteps(Script& script, LinkKind kind, bool rtsCtsFlow);

// "FILE:LINE: message", as compilers write it.
QString FormatScriptError(const QString& fileName, const ScriptError& error);

}  // namespace pv::run
