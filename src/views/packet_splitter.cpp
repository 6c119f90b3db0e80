#include "packet_splitter.h"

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
    for (size_t i = 0; i < count; ++i) {
        if (!open_) {
            open_ = true;
            packet_.bytes.clear();
            packet_.firstUs = nowUs;
            sink.PacketStarted(nowUs);
        }
        packet_.bytes.append(static_cast<char>(bytes[i]));
        packet_.lastUs = nowUs;
        const int size = static_cast<int>(packet_.bytes.size());
        if ((!rules_.end.isEmpty() && packet_.bytes.endsWith(rules_.end)) ||
            (rules_.length > 0 && size >= rules_.length) || size >= kMaxBytes) {
            End(sink);
        }
    }
    if (endsMessage && open_) {
        End(sink);
    }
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
