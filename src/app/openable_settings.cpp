/*
 * Picks, for each of the line settings text, the address and the TCP port, a value the links
 * parsers accept, so that settings stored after an open could open again. Each candidate is
 * converted to local 8-bit bytes and parsed. The typed value wins, then the stored one, then a
 * fresh StoredSettings' default, which is returned without a check.
 */
#include "openable_settings.h"

#include "links/line_settings.h"
#include "links/net_link.h"

namespace pv {

namespace {

std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

bool ReadableSettings(const QString& text) {
    return ParseLineSettings(Local(text)).has_value();
}

bool ReadableAddress(const QString& text) {
    return ReadableNetAddress(Local(text));
}

bool ReadablePort(const QString& text) {
    return ParseNetPort(Local(text)).has_value();
}

// The first of the candidates that `readable` accepts, else the last one.
QString FirstReadable(bool (*readable)(const QString&), const QString& typed, const QString& stored,
                      const QString& firstStart) {
    if (readable(typed)) {
        return typed;
    }
    return readable(stored) ? stored : firstStart;
}

}  // namespace

StoredSettings OpenableSettings(const StoredSettings& typed, const StoredSettings& stored) {
    const StoredSettings firstStart;
    // Copying typed keeps its type, port name and language; only the three fields below are
    // replaced.
    StoredSettings s = typed;
    s.comBaudRate = FirstReadable(ReadableSettings, typed.comBaudRate, stored.comBaudRate,
                                  firstStart.comBaudRate);
    s.netIP = FirstReadable(ReadableAddress, typed.netIP, stored.netIP, firstStart.netIP);
    s.netPort = FirstReadable(ReadablePort, typed.netPort, stored.netPort, firstStart.netPort);
    return s;
}

}  // namespace pv
