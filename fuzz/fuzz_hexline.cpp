// The hex line a user types, with a block check appended, and the frame built from the send
// text: any text, any options, any check.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_check.h"
#include "views/hex_line_check.h"
#include "views/send_composer.h"

namespace {

int HexValue(char16_t u) {
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    return -1;
}

// One or two ASCII hex digits name the SOH byte; anything else means 01.
uint8_t ExpectedSoh(const QString& text) {
    if (text.size() < 1 || text.size() > 2) {
        return 0x01;
    }
    int value = 0;
    for (const QChar c : text) {
        const int d = HexValue(c.unicode());
        if (d < 0) {
            return 0x01;
        }
        value = value * 16 + d;
    }
    return static_cast<uint8_t>(value);
}

char UpperHexDigit(int v) {
    return "0123456789ABCDEF"[v & 0x0F];
}

QString Utf16(const std::vector<uint8_t>& bytes) {
    QString s;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        s.append(QChar(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8))));
    }
    return s;
}

void CheckFrame(const QByteArray& text, const pv::SendOptions& options) {
    const QByteArray frame = pv::BuildSendFrame(text, options);
    const qsizetype expectedSize =
        (options.soh ? 1 : 0) + text.size() + (options.bcc ? 2 : 0) + (options.eof ? 1 : 0);
    Check(frame.size() == expectedSize);

    qsizetype at = 0;
    if (options.soh) {
        Check(static_cast<uint8_t>(frame[0]) == ExpectedSoh(options.sohText));
        at = 1;
    }
    Check(frame.mid(at, text.size()) == text);
    at += text.size();
    if (options.bcc) {
        uint8_t bcc = 0;
        for (qsizetype i = 0; i < at; ++i) {
            bcc ^= static_cast<uint8_t>(frame[i]);
        }
        Check(frame[at] == UpperHexDigit(bcc >> 4));
        Check(frame[at + 1] == UpperHexDigit(bcc));
        at += 2;
    }
    if (options.eof) {
        Check(frame[at] == '\r');
    }
}

// The bytes' hex echo reads back as those bytes; gives what it read.
QByteArray CheckHexLine(const QByteArray& bytes) {
    const QString echo = pv::FormatHexLine(bytes);
    Check(echo.size() == bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        Check(echo[i * 3] == QLatin1Char(UpperHexDigit(b >> 4)));
        Check(echo[i * 3 + 1] == QLatin1Char(UpperHexDigit(b)));
        Check(echo[i * 3 + 2] == QLatin1Char(' '));
    }
    const pv::HexLineResult parsed = pv::ParseHexLine(echo);
    Check(parsed.ok && parsed.bytes == bytes);
    return parsed.bytes;
}

bool IsBlank(char16_t u) {
    return u == u' ' || u == u'\t';
}

bool IsSeparator(char16_t u) {
    return IsBlank(u) || u == u',' || u == u'-' || u == u':';
}

// The rule stated another way: past the blanks at either end, every hex digit belongs to a
// run of even length, and every separator stands somewhere between two digits.
void CheckParse(const QString& line) {
    const pv::HexLineResult result = pv::ParseHexLine(line);
    const qsizetype length = line.size();
    qsizetype begin = 0;
    qsizetype end = length;
    while (begin < end && IsBlank(line[begin].unicode())) {
        ++begin;
    }
    while (end > begin && IsBlank(line[end - 1].unicode())) {
        --end;
    }
    std::vector<bool> fits(static_cast<size_t>(length), true);
    std::vector<bool> digitAfter(static_cast<size_t>(length) + 1, false);
    for (qsizetype i = end - 1; i >= begin; --i) {
        digitAfter[static_cast<size_t>(i)] =
            digitAfter[static_cast<size_t>(i) + 1] || HexValue(line[i].unicode()) >= 0;
    }
    QByteArray digits;
    bool digitBefore = false;
    qsizetype run = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t u = line[i].unicode();
        const bool digit = HexValue(u) >= 0;
        if (digit) {
            digits.append(static_cast<char>(u));
        } else {
            fits[static_cast<size_t>(i)] =
                IsSeparator(u) && digitBefore && digitAfter[static_cast<size_t>(i) + 1];
        }
        run = digit ? run + 1 : 0;
        const bool runEnds = i + 1 == end || HexValue(line[i + 1].unicode()) < 0;
        if (digit && runEnds && run % 2 != 0) {
            fits[static_cast<size_t>(i)] = false;
        }
        digitBefore = digitBefore || digit;
    }
    bool allFit = true;
    for (const bool f : fits) {
        allFit = allFit && f;
    }
    Check(result.ok == allFit);
    if (result.ok) {
        Check(result.errorIndex == -1);
        Check(result.bytes == QByteArray::fromHex(digits));
        return;
    }
    Check(result.bytes.isEmpty());
    Check(result.errorIndex >= 0 && result.errorIndex < length);
    Check(!fits[static_cast<size_t>(result.errorIndex)]);
    // No character before it that may never stand in a hex line goes unreported.
    for (qsizetype i = 0; i < result.errorIndex; ++i) {
        const char16_t u = line[i].unicode();
        Check(HexValue(u) >= 0 || IsSeparator(u));
    }
}

// The check appended to a line that was read: its width in either order, the one order the
// other reversed, right by the table's own test, and wrong once the line's first byte changes.
void CheckAppended(const QByteArray& line, const pv::BlockCheck& check) {
    for (const pv::ByteOrder order : {pv::ByteOrder::LittleFirst, pv::ByteOrder::BigFirst}) {
        const QByteArray appended = pv::HexLineCheck{&check, order}.For(line);
        if (line.isEmpty()) {
            Check(appended.isEmpty());
            continue;
        }
        Check(appended.size() == check.Bytes());
        const QByteArray other = pv::HexLineCheck{&check, order == pv::ByteOrder::LittleFirst
                                                              ? pv::ByteOrder::BigFirst
                                                              : pv::ByteOrder::LittleFirst}
                                     .For(line);
        Check(std::equal(appended.begin(), appended.end(), other.rbegin(), other.rend()));
        QByteArray sent = line + appended;
        const auto ends = [&] {
            return check.EndsRight(reinterpret_cast<const uint8_t*>(sent.constData()),
                                   static_cast<size_t>(sent.size()), order);
        };
        Check(ends());
        sent[0] = static_cast<char>(sent[0] ^ 0x01);
        Check(!ends());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const pv::BlockCheck& check =
        pv::BlockChecks()[in.ConsumeIntegralInRange<size_t>(0, pv::BlockChecks().size() - 1)];
    pv::SendOptions options;
    options.soh = in.ConsumeBool();
    options.bcc = in.ConsumeBool();
    options.eof = in.ConsumeBool();
    // The SOH field is UTF-16 so that look-alike digits from other scripts are tried too.
    const size_t sohUnits = in.ConsumeIntegralInRange<size_t>(0, 3);
    options.sohText = Utf16(in.ConsumeBytes<uint8_t>(sohUnits * 2));
    const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();

    const QByteArray text(reinterpret_cast<const char*>(rest.data()),
                          static_cast<qsizetype>(rest.size()));
    CheckFrame(text, options);
    CheckAppended(CheckHexLine(text), check);
    // The same bytes as a typed line: once as Latin-1 characters, once as UTF-16 units.
    CheckParse(QString::fromLatin1(text));
    CheckParse(Utf16(rest));
    const pv::HexLineResult line = pv::ParseHexLine(QString::fromLatin1(text));
    if (line.ok) {
        CheckAppended(line.bytes, check);
    }
    return 0;
}
