/*
 * Finds what expect steps wait for in received bytes. Inbox keeps the unconsumed bytes with the
 * stream position where each Add ended and its time, so an index maps back to an arrival time and
 * an Add boundary. Expectation searches the growing pending bytes on each poll, resuming where it
 * stopped for bytes and frames. PacketMatches instead judges one finished packet whole.
 */
#include "matcher.h"

#include <algorithm>

namespace pv::run {

// An empty Add is dropped so that no chunk has zero length.
void Inbox::Add(const QByteArray& bytes, Clock::time_point at) {
    if (bytes.isEmpty()) {
        return;
    }
    pending_.append(bytes);
    chunks_.push_back({base_ + static_cast<uint64_t>(pending_.size()), at});
}

Clock::time_point Inbox::ArrivalOf(qsizetype index) const {
    const uint64_t position = base_ + static_cast<uint64_t>(index);
    // upper_bound finds the first chunk ending after the position, which is the one holding that
    // byte: with chunk ends 3 and 5, index 2 falls in the first and index 3 in the second.
    const auto it = std::upper_bound(chunks_.begin(), chunks_.end(), position,
                                     [](uint64_t p, const Chunk& c) { return p < c.end; });
    // An index beyond every chunk has not arrived, so it gets the present time.
    return it == chunks_.end() ? Clock::now() : it->at;
}

qsizetype Inbox::AddedUpTo(qsizetype index) const {
    const uint64_t position = base_ + static_cast<uint64_t>(index);
    const auto it = std::upper_bound(chunks_.begin(), chunks_.end(), position,
                                     [](uint64_t p, const Chunk& c) { return p < c.end; });
    // Subtracting base_ turns the chunk's end back into an index: after Consume(2) of chunks
    // ending at 3 and 5, index 0 gives 1.
    return it == chunks_.end() ? pending_.size() : static_cast<qsizetype>(it->end - base_);
}

void Inbox::Consume(qsizetype count) {
    count = std::min(count, pending_.size());
    pending_.remove(0, count);
    base_ += static_cast<uint64_t>(count);
    // Only chunks consumed whole are dropped; a chunk cut through keeps its end and time for its
    // remaining bytes.
    while (!chunks_.empty() && chunks_.front().end <= base_) {
        chunks_.pop_front();
    }
}

// Only a reference to the step is kept, so the step must outlive the expectation.
Expectation::Expectation(const Step& step) : step_(step), scanner_(step.soh) {}

std::optional<Match> Expectation::Find(const QByteArray& pending) {
    switch (step_.kind) {
        case Step::Kind::ExpectText:
        case Step::Kind::ExpectHex: {
            const QByteArray& needle = step_.bytes;
            if (needle.isEmpty()) {
                return Match{0, 0};  // `expect ""` holds at once
            }
            // A match may straddle the bytes searched before and the new ones.
            const qsizetype from = std::max<qsizetype>(0, searched_ - needle.size() + 1);
            const qsizetype at = step_.anyByte.isEmpty() ? pending.indexOf(needle, from)
                                                         : IndexWithAnyBytes(pending, from);
            // This relies on pending only growing between calls, so indexes from earlier searches
            // still point at the same bytes.
            searched_ = pending.size();
            if (at < 0) {
                return std::nullopt;
            }
            return Match{at, at + needle.size()};
        }
        case Step::Kind::ExpectRegex: {
            // A pattern may match differently once more bytes are there: search everything.
            const QRegularExpressionMatch m = step_.regex.match(QString::fromLatin1(pending));
            if (!m.hasMatch()) {
                return std::nullopt;
            }
            return Match{m.capturedStart(), m.capturedEnd()};
        }
        case Step::Kind::ExpectFrame: {
            FrameScanner::Found found{};
            while (searched_ < pending.size()) {
                // Each byte is fed only once and the scanner keeps its state between calls, so a
                // frame may span several polls.
                const uint8_t byte = static_cast<uint8_t>(pending[searched_++]);
                if (!scanner_.Feed(byte, &found)) {
                    continue;
                }
                if (found.verdict == FrameVerdict::Right) {
                    return Match{static_cast<qsizetype>(found.start),
                                 static_cast<qsizetype>(found.end)};
                }
                // A frame with a wrong block check is only noted, and the scan goes on for a right
                // one.
                sawWrongFrame_ = true;
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

qsizetype Expectation::IndexWithAnyBytes(const QByteArray& pending, qsizetype from) const {
    const QByteArray& needle = step_.bytes;
    const QByteArray& any = step_.anyByte;
    // The loop stops when fewer than needle.size() bytes remain; anyByte holds one flag per needle
    // byte.
    for (qsizetype at = from; at + needle.size() <= pending.size(); ++at) {
        qsizetype i = 0;
        while (i < needle.size() && (any[i] || pending[at + i] == needle[i])) {
            ++i;
        }
        if (i == needle.size()) {
            return at;
        }
    }
    return -1;
}

bool PacketMatches(const Step& step, const QByteArray& packet, const QByteArray& end) {
    switch (step.kind) {
        case Step::Kind::ExpectText:
            // Text must equal the whole packet, end bytes included.
            return packet == step.bytes;
        case Step::Kind::ExpectCheck:
            return step.check.EndsRight(WithoutEnd(packet, end));
        case Step::Kind::ExpectHex: {
            // With a block check, the packet less its end bytes must be the step's bytes plus the
            // check: 3 bytes, a 2-byte check and end CR LF need 7 bytes. Without a check, the
            // packet must be exactly the bytes.
            const qsizetype checkBytes = step.check.check ? step.check.check->Bytes() : 0;
            if (checkBytes > 0) {
                const QByteArrayView checked = WithoutEnd(packet, end);
                if (checked.size() != step.bytes.size() + checkBytes ||
                    !step.check.EndsRight(checked)) {
                    return false;
                }
            } else if (packet.size() != step.bytes.size()) {
                return false;
            }
            for (qsizetype i = 0; i < step.bytes.size(); ++i) {
                const bool any = !step.anyByte.isEmpty() && step.anyByte[i];
                if (!any && packet[i] != step.bytes[i]) {
                    return false;
                }
            }
            return true;
        }
        case Step::Kind::ExpectRegex:
            // match() is unanchored, so the pattern may hit anywhere in the packet.
            return step.regex.match(QString::fromLatin1(packet)).hasMatch();
        case Step::Kind::ExpectFrame:
            return packet.size() >= 2 && static_cast<uint8_t>(packet.front()) == step.soh &&
                   packet.back() == '\r' &&
                   CheckFrame(reinterpret_cast<const uint8_t*>(packet.constData()),
                              static_cast<size_t>(packet.size()), step.soh) == FrameVerdict::Right;
        default:
            return false;
    }
}

}  // namespace pv::run
