// Whatever a serial port server sends: data, negotiation, sub-negotiations of any length, a
// stream that stops anywhere.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "links/telnet.h"

using pv::telnet::ComPortClient;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ComPortClient whole;
    whole.Start();
    std::vector<uint8_t> wholeData;
    std::vector<uint8_t> wholeReply;
    whole.Read(data, size, wholeData, wholeReply);
    // Escapes shrink the data; each reply answers a three-byte command with three bytes.
    Check(wholeData.size() <= size);
    Check(wholeReply.size() <= size);

    // The same bytes in pieces (their sizes taken from the bytes themselves) read the same.
    ComPortClient pieces;
    pieces.Start();
    std::vector<uint8_t> piecesData;
    std::vector<uint8_t> piecesReply;
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(size - at, 1 + data[at] % 7);
        pieces.Read(data + at, length, piecesData, piecesReply);
        at += length;
    }
    Check(piecesData == wholeData && piecesReply == wholeReply);
    Check(pieces.ModemState() == whole.ModemState());
    Check(pieces.MidCommand() == whole.MidCommand());

    // Data escaped as it is sent reads back unchanged.
    std::vector<uint8_t> escaped;
    pv::telnet::Escape(wholeData.data(), wholeData.size(), escaped);
    ComPortClient again;
    std::vector<uint8_t> againData;
    std::vector<uint8_t> againReply;
    again.Read(escaped.data(), escaped.size(), againData, againReply);
    Check(againData == wholeData && againReply.empty());
    return 0;
}
