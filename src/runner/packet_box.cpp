/*
 * Holds received bytes as packets while packet rules are on. Bytes pass through a PacketSplitter,
 * which calls PacketEnded for each packet it closes. Ended packets queue until an expect finds and
 * takes one, or a failure detail clears them. SetRules moves bytes between an Inbox and the
 * packets as packets turn on or off.
 */
#include "packet_box.h"

#include <QStringList>

#include "report.h"

namespace pv::run {

// These are microseconds since the steady clock's own epoch; a round trip through TimeOfUs drops
// any finer part.
int64_t UsOf(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

Clock::time_point TimeOfUs(int64_t us) {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(us)));
}

// Each rule that is set adds one part: gap 20, end CR LF and length 8 give "gap 20 ms, end 0D 0A,
// length 8".
QString PacketBox::RulesText(const PacketRules& rules) {
    QStringList parts;
    if (rules.gapMs > 0) {
        parts << QStringLiteral("gap %1 ms").arg(rules.gapMs);
    }
    if (!rules.end.isEmpty()) {
        parts << QStringLiteral("end ") + QString::fromLatin1(rules.end.toHex(' ').toUpper());
    }
    if (rules.length > 0) {
        parts << QStringLiteral("length %1").arg(rules.length);
    }
    return parts.isEmpty() ? QStringLiteral("off") : parts.join(QStringLiteral(", "));
}

void PacketBox::SetRules(const PacketRules& rules, Inbox& stream, bool messages) {
    // While packets are on, new rules first close the packet under way under the old rules.
    // Turning packets off instead hands every untaken packet back to the stream, so expects can
    // search those bytes again.
    if (On()) {
        if (rules.On()) {
            splitter_.Finish(*this);
        } else {
            GiveBack(stream);
        }
        splitter_.SetRules(rules);
    } else if (rules.On()) {
        splitter_.SetRules(rules);
        // Bytes no expect took yet become the first packets.
        const QByteArray pending = stream.Pending();
        // Each piece is fed with the arrival time of its first byte. With messages, a piece runs
        // to the end of its Add, so each datagram ends its own packet; otherwise all pending bytes
        // go in as one piece.
        for (qsizetype at = 0; at < pending.size();) {
            const qsizetype end = messages ? stream.AddedUpTo(at) : pending.size();
            splitter_.Feed(reinterpret_cast<const uint8_t*>(pending.constData() + at),
                           static_cast<size_t>(end - at), UsOf(stream.ArrivalOf(at)), *this,
                           messages);
            at = end;
        }
        stream.Consume(pending.size());
    }
}

void PacketBox::Feed(const QByteArray& bytes, Clock::time_point at, bool endsMessage) {
    splitter_.Feed(reinterpret_cast<const uint8_t*>(bytes.constData()),
                   static_cast<size_t>(bytes.size()), UsOf(at), *this, endsMessage);
}

bool PacketBox::CheckGap(Clock::time_point now) {
    return splitter_.CheckGap(UsOf(now), *this);
}

std::optional<Clock::time_point> PacketBox::GapEnd() const {
    const int64_t due = splitter_.GapEndUs();
    // The splitter gives a negative time when no gap is running.
    if (due < 0) {
        return std::nullopt;
    }
    return TimeOfUs(due);
}

void PacketBox::GiveBack(Inbox& stream) {
    splitter_.Finish(*this);
    // Each packet goes back as one Add with its first byte's time, so later arrival lookups see
    // that time for all of its bytes.
    for (const Packet& p : ended_) {
        stream.Add(p.bytes, TimeOfUs(p.firstUs));
    }
    ended_.clear();
}

qsizetype PacketBox::Discard() {
    splitter_.Finish(*this);
    qsizetype dropped = 0;
    for (const Packet& p : ended_) {
        dropped += p.bytes.size();
    }
    ended_.clear();
    return dropped;
}

std::optional<size_t> PacketBox::Find(const Step& step) const {
    for (size_t i = 0; i < ended_.size(); ++i) {
        if (PacketMatches(step, ended_[i].bytes, splitter_.Rules().end)) {
            return i;
        }
    }
    return std::nullopt;
}

Packet PacketBox::Take(size_t index) {
    Packet taken = std::move(ended_[index]);
    // This erases the taken packet together with all the packets before it; `index` must be below
    // ended_.size().
    ended_.erase(ended_.begin(), ended_.begin() + static_cast<ptrdiff_t>(index) + 1);
    return taken;
}

QString PacketBox::FailureDetail(int ms) {
    const bool open = splitter_.HasOpen();
    QString detail;
    // Nothing ended and nothing open means no byte came; an open packet means bytes came without
    // ending a packet.
    if (ended_.empty()) {
        detail = !open ? QStringLiteral("nothing arrived within %1 ms").arg(ms)
                       : QStringLiteral("no packet ended within %1 ms").arg(ms);
    } else {
        QStringList got;
        for (const Packet& p : ended_) {
            got << EscapeBytes(p.bytes);
        }
        // Two packets "A" and "B" within 500 ms give: within 500 ms received 2 packets instead:
        // "A" | "B".
        detail = QStringLiteral("within %1 ms received %2 instead: %3")
                     .arg(QString::number(ms),
                          ended_.size() == 1 ? QStringLiteral("1 packet")
                                             : QStringLiteral("%1 packets").arg(ended_.size()),
                          got.join(QStringLiteral(" | ")));
    }
    if (open) {
        detail += QStringLiteral(" (and a packet under way)");
    }
    ended_.clear();
    return detail;
}

}  // namespace pv::run
