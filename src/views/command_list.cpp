/*
 * Turns the user's command list into the settings JSON array or a tab-separated text file, reads
 * it back from either, and builds the bytes a command sends. Reading JSON silently drops entries
 * it cannot use. Reading the file stops at the first bad line and returns no commands, only that
 * line's number, its fault and what was found there. Small helpers keep the key names, escapes and
 * framing words the same in both directions.
 */
#include "command_list.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include "text_encoder.h"

namespace pv {

namespace {

// Keys outside 1..12 have no name; the settings keep such a key as the empty text, which
// KeyFromName reads back as 0.
QString KeyName(int key) {
    return key >= 1 && key <= SendCommand::kMaxKey ? QStringLiteral("F%1").arg(key) : QString();
}

// 1..12 for "F1".."F12", 0 for the empty text, -1 for anything else.
int KeyFromName(const QString& name) {
    if (name.isEmpty()) {
        return 0;
    }
    // Only the exact spelling passes: "F12" gives 12, while "f1", "F01", "F13" and "F" give -1.
    // The leading-zero test and the round trip through the number reject spellings that toInt
    // would still accept.
    if (name.size() < 2 || name.size() > 3 || name.at(0) != QLatin1Char('F')) {
        return -1;
    }
    bool ok = false;
    const int key = name.mid(1).toInt(&ok);
    if (!ok || key < 1 || key > SendCommand::kMaxKey || name.at(1) == QLatin1Char('0') ||
        QStringLiteral("F%1").arg(key) != name) {
        return -1;
    }
    return key;
}

// Exactly two hex digits in either case, the form in which a text command's SOH byte is kept.
bool IsSohText(const QString& s) {
    if (s.size() != 2) {
        return false;
    }
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f'))) {
            return false;
        }
    }
    return true;
}

// Only backslash, tab, line feed and carriage return are escaped, so no name or text can split the
// file's fields or lines: a tab inside a name is written as \t.
QString Escape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool Unescape(const QString& s, QString* out) {
    out->clear();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c != QLatin1Char('\\')) {
            out->append(c);
            continue;
        }
        // A backslash at the very end has nothing to escape, so the line fails; so does any escape
        // other than the four.
        if (++i == s.size()) {
            return false;
        }
        switch (s.at(i).unicode()) {
            case u'\\':
                out->append(QLatin1Char('\\'));
                break;
            case u't':
                out->append(QLatin1Char('\t'));
                break;
            case u'n':
                out->append(QLatin1Char('\n'));
                break;
            case u'r':
                out->append(QLatin1Char('\r'));
                break;
            default:
                return false;
        }
    }
    return true;
}

// The framing column is "-" for a hex command or for a text command with nothing set; otherwise it
// lists the words that are set in the order soh, bcc, cr, such as "soh=01,bcc,cr".
QString FramingWords(const SendCommand& c) {
    if (c.kind == SendCommand::Hex) {
        return QStringLiteral("-");
    }
    QStringList words;
    if (c.framing.soh) {
        words << QStringLiteral("soh=") + c.framing.sohText;
    }
    if (c.framing.bcc) {
        words << QStringLiteral("bcc");
    }
    if (c.framing.eof) {
        words << QStringLiteral("cr");
    }
    return words.isEmpty() ? QStringLiteral("-") : words.join(QLatin1Char(','));
}

// False with the word it does not know. Words are separated by commas or blanks; a word
// given twice counts once, a later SOH value wins.
bool ReadFraming(const QString& text, SendOptions* framing, QString* unknown) {
    *framing = SendOptions{};
    // CR is off unless a word names it, so "-", "none" and an empty field all mean no framing at
    // all.
    framing->eof = false;
    if (text == QLatin1String("-")) {
        return true;
    }
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString& word : text.split(separators, Qt::SkipEmptyParts)) {
        if (word == QLatin1String("none")) {
            continue;
        }
        if (word == QLatin1String("bcc")) {
            framing->bcc = true;
        } else if (word == QLatin1String("cr")) {
            framing->eof = true;
        } else if (word == QLatin1String("soh")) {
            framing->soh = true;
            framing->sohText = QStringLiteral("01");
        } else if (word.startsWith(QLatin1String("soh=")) && word.size() > 4 && word.size() <= 6 &&
                   IsSohText(word.mid(4).rightJustified(2, QLatin1Char('0')))) {
            // One digit or two, as the runner takes it.
            framing->soh = true;
            // "soh=1" becomes 01; "soh=" with nothing after it, or with more than two characters,
            // falls through to the unknown word.
            framing->sohText = word.mid(4).rightJustified(2, QLatin1Char('0'));
        } else {
            *unknown = word;
            return false;
        }
    }
    return true;
}

}  // namespace

QByteArray SendCommand::Frame(TextEncoding encoding) const {
    if (kind == Hex) {
        return ParseHexLine(text).bytes;  // a line that breaks the pair rule sends nothing
    }
    return BuildSendFrame(EncodeText(text, encoding), framing);
}

bool SendCommand::operator==(const SendCommand& o) const {
    // A hex command's framing is never compared, since Frame does not use it; the SOH text is
    // compared only when SOH is on.
    const bool sameFraming =
        kind == Hex ||
        (framing.soh == o.framing.soh && framing.bcc == o.framing.bcc &&
         framing.eof == o.framing.eof && (!framing.soh || framing.sohText == o.framing.sohText));
    return name == o.name && kind == o.kind && text == o.text && key == o.key && sameFraming;
}

QJsonArray CommandsToJson(const CommandList& commands) {
    QJsonArray array;
    for (const SendCommand& c : commands) {
        QJsonObject framing;
        // When SOH is off it is written as null rather than as a value.
        framing.insert(QStringLiteral("soh"),
                       c.framing.soh ? QJsonValue(c.framing.sohText) : QJsonValue());
        framing.insert(QStringLiteral("bcc"), c.framing.bcc);
        framing.insert(QStringLiteral("cr"), c.framing.eof);
        QJsonObject o;
        o.insert(QStringLiteral("name"), c.name);
        o.insert(QStringLiteral("kind"),
                 c.kind == SendCommand::Hex ? QStringLiteral("hex") : QStringLiteral("text"));
        o.insert(QStringLiteral("text"), c.text);
        o.insert(QStringLiteral("framing"), framing);
        o.insert(QStringLiteral("key"), KeyName(c.key));
        array.append(o);
    }
    return array;
}

CommandList CommandsFromJson(const QJsonArray& array) {
    CommandList commands;
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        const QString kind = o.value(QStringLiteral("kind")).toString();
        const int key = KeyFromName(o.value(QStringLiteral("key")).toString());
        // An entry is dropped when its text is not a string, its kind is neither text nor hex, or
        // its key is misspelled. A value that is not an object reads as an empty one and is
        // dropped the same way.
        if (!o.value(QStringLiteral("text")).isString() ||
            (kind != QLatin1String("text") && kind != QLatin1String("hex")) || key < 0) {
            continue;
        }
        SendCommand c;
        c.name = o.value(QStringLiteral("name")).toString();
        c.kind = kind == QLatin1String("hex") ? SendCommand::Hex : SendCommand::Text;
        c.text = o.value(QStringLiteral("text")).toString();
        c.key = key;
        const QJsonObject framing = o.value(QStringLiteral("framing")).toObject();
        const QString soh = framing.value(QStringLiteral("soh")).toString();
        // A missing or malformed SOH value turns SOH off instead of dropping the command.
        c.framing.soh = IsSohText(soh);
        if (c.framing.soh) {
            c.framing.sohText = soh;
        }
        c.framing.bcc = framing.value(QStringLiteral("bcc")).toBool(false);
        // Missing flags take these defaults: BCC off, CR on.
        c.framing.eof = framing.value(QStringLiteral("cr")).toBool(true);
        commands.append(c);
    }
    return commands;
}

QByteArray WriteCommandFile(const CommandList& commands) {
    QString out = QStringLiteral("# Portvane commands: key, kind, framing, name, text\n");
    for (const SendCommand& c : commands) {
        const QString key = c.key > 0 ? KeyName(c.key) : QStringLiteral("-");
        const QString kind =
            c.kind == SendCommand::Hex ? QStringLiteral("hex") : QStringLiteral("text");
        out += QStringList{key, kind, FramingWords(c), Escape(c.name), Escape(c.text)}.join(
                   QLatin1Char('\t')) +
               QLatin1Char('\n');
    }
    return out.toUtf8();
}

CommandFileResult ReadCommandFile(const QByteArray& bytes) {
    CommandFileResult result;
    // Splitting on line feeds and dropping one trailing carriage return reads files with either
    // line ending; the empty piece after a final line feed is skipped as blank.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray raw = lines.at(n);
        if (raw.endsWith('\r')) {
            raw.chop(1);
        }
        // Each fault clears the commands read so far, so a file is taken whole or not at all; the
        // lambda returns a copy of the result with the line number, counted from 1.
        auto fail = [&](CommandFileResult::Fault fault, const QString& found = {}) {
            result.ok = false;
            result.commands.clear();
            result.errorLine = static_cast<int>(n + 1);
            result.fault = fault;
            result.found = found;
            return result;
        };
        const QString line = QString::fromUtf8(raw);
        // Invalid UTF-8 decodes with replacement characters, so encoding the line again no longer
        // gives back the raw bytes.
        if (line.toUtf8() != raw) {
            return fail(CommandFileResult::NotUtf8);
        }
        // A line of only blanks counts as empty, but a line whose '#' comes after blanks is read
        // as a command.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 5) {
            return fail(CommandFileResult::FieldCount, QString::number(fields.size()));
        }
        SendCommand c;
        // An empty key field gives 0 from KeyFromName and so fails like any misspelled key; only
        // "-" means no key.
        c.key = fields.at(0) == QLatin1String("-") ? 0 : KeyFromName(fields.at(0));
        if (c.key <= 0 && fields.at(0) != QLatin1String("-")) {
            return fail(CommandFileResult::UnknownKey, fields.at(0));
        }
        if (fields.at(1) == QLatin1String("text")) {
            c.kind = SendCommand::Text;
        } else if (fields.at(1) == QLatin1String("hex")) {
            c.kind = SendCommand::Hex;
        } else {
            return fail(CommandFileResult::UnknownKind, fields.at(1));
        }
        QString unknown;
        // Framing is read even for a hex command, so a bad word fails the line; the framing is
        // then discarded.
        if (!ReadFraming(fields.at(2), &c.framing, &unknown)) {
            return fail(CommandFileResult::BadFraming, unknown);
        }
        if (c.kind == SendCommand::Hex) {
            c.framing = SendOptions{};
        }
        if (!Unescape(fields.at(3), &c.name) || !Unescape(fields.at(4), &c.text)) {
            return fail(CommandFileResult::BadEscape);
        }
        if (c.kind == SendCommand::Hex) {
            const HexLineResult hex = ParseHexLine(c.text);
            if (!hex.ok) {
                // fail returns a copy, so the hex result has to be stored into result itself
                // afterwards.
                fail(CommandFileResult::BadHex, c.text);
                result.hex = hex;
                return result;
            }
        }
        result.commands.append(c);
    }
    result.ok = true;
    return result;
}

}  // namespace pv
