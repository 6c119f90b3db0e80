#include "packet_splitter.h"

#include <algorithm>
#include <cstdint>

#include "send_composer.h"

namespace pv {

bool PacketRules::Valid() const {
    return (gapMs == 0 || (gapMs >= kMinGapMs && gapMs <= kMaxGapMs)) &&
           (length >= 0 && length <= kMaxLength) && end.size() <= kMaxLength;
}

void PacketSplitter::Feed(const uint8_t* bytes, size_t count, int64_t nowUs, Sink& sink,
                          bool endsMessage) {
    if (count == 0) {
        return;
    }
    // Every byte of one read came at the same time: a gap can only fall before the first.
    CheckGap(nowUs, sink);
    const int limit = rules_.length > 0 ? std::min(rules_.length, kMaxBytes) : kMaxBytes;
    size_t i = 0;
    while (i < count) {
        if (!open_) {
            open_ = true;
            packet_.bytes.clear();
            packet_.firstUs = nowUs;
            sink.PacketStarted(nowUs);
        }
        // The packet takes the bytes up to its end in one piece: a call per byte would cost
        // more than all the rest of the packet's way to the views.
        // Rules changed under a longer packet end it after one more byte.
        const auto room = static_cast<size_t>(std::max<qsizetype>(1, limit - packet_.bytes.size()));
        size_t take = std::min(room, count - i);
        const size_t ended = EndBytesWithin(bytes + i, take);
        take = std::min(take, ended);
        packet_.bytes.append(reinterpret_cast<const char*>(bytes + i),
                             static_cast<qsizetype>(take));
        packet_.lastUs = nowUs;
        i += take;
        if (ended <= take || packet_.bytes.size() >= limit) {
            End(sink);
        }
    }
    if (endsMessage && open_) {
        End(sink);
    }
}

size_t PacketSplitter::EndBytesWithin(const uint8_t* bytes, size_t count) const {
    const QByteArray& end = rules_.end;
    if (end.isEmpty()) {
        return SIZE_MAX;
    }
    const auto last = static_cast<uint8_t>(end.back());
    const qsizetype held = packet_.bytes.size();
    for (size_t j = 0; j < count; ++j) {
        if (bytes[j] != last || held + static_cast<qsizetype>(j) + 1 < end.size()) {
            continue;
        }
        // The end bytes may begin in an earlier read, among the bytes the packet holds.
        bool match = true;
        for (qsizetype k = 1; k < end.size() && match; ++k) {
            const qsizetype at = static_cast<qsizetype>(j) - k;
            const char b = at >= 0 ? static_cast<char>(bytes[at]) : packet_.bytes[held + at];
            match = b == end[end.size() - 1 - k];
        }
        if (match) {
            return j + 1;
        }
    }
    return SIZE_MAX;
}

bool PacketSplitter::CheckGap(int64_t nowUs, Sink& sink) {
    const int64_t due = GapEndUs();
    if (due < 0 || nowUs < due) {
        return false;
    }
    End(sink);
    return true;
}

void PacketSplitter::Finish(Sink& sink) {
    if (open_) {
        End(sink);
    }
}

int64_t PacketSplitter::GapEndUs() const {
    if (!open_ || rules_.gapMs <= 0) {
        return -1;
    }
    return packet_.lastUs + int64_t(rules_.gapMs) * 1000;
}

void PacketSplitter::End(Sink& sink) {
    open_ = false;
    sink.PacketEnded(packet_);
}

bool ParseEndBytes(const QString& text, QByteArray* bytes) {
    const HexLineResult r = ParseHexLine(text);
    if (!r.ok || r.bytes.size() > PacketRules::kMaxLength) {
        return false;
    }
    *bytes = r.bytes;
    return true;
}

}  // namespace pv
