// The hex line a user types and the frame built from the send text: any text, any options.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "views/send_composer.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        abort();
    }
}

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

void CheckHexLine(const QByteArray& bytes) {
    const QString echo = pv::FormatHexLine(bytes);
    Check(echo.size() == bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        Check(echo[i * 3] == QLatin1Char(UpperHexDigit(b >> 4)));
        Check(echo[i * 3 + 1] == QLatin1Char(UpperHexDigit(b)));
        Check(echo[i * 3 + 2] == QLatin1Char(' '));
    }
    Check(pv::ParseHexLine(echo) == bytes);
}

void CheckParse(const QString& line) {
    const QByteArray bytes = pv::ParseHexLine(line);
    const qsizetype length = line.size();
    Check(bytes.size() == (length + 1) / 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = HexValue(line[i * 3].unicode());
        const int low = HexValue(line[i * 3 + 1].unicode());
        const uint8_t expected =
            (high < 0 || low < 0) ? 0x20 : static_cast<uint8_t>(high * 16 + low);
        Check(static_cast<uint8_t>(bytes[i]) == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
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
    CheckHexLine(text);
    // The same bytes as a typed line: once as Latin-1 characters, once as UTF-16 units.
    CheckParse(QString::fromLatin1(text));
    CheckParse(Utf16(rest));
    return 0;
}
