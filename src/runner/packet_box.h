#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <optional>

#include "matcher.h"
#include "script.h"
#include "views/packet_splitter.h"

namespace pv::run {

// The received bytes of a run while packets are on: split by the rules in force, and kept as
// ended packets until an expect takes one. Times are µs on Clock.
class PacketBox : private PacketSplitter::Sink {
  public:
    bool On() const { return splitter_.Rules().On(); }
    // New rules; the packet under way ends. Turning packets on makes the bytes `stream` still
    // holds the first packets (with `messages`, each Add of them, a datagram or what is left
    // of one, ends its packet); turning them off gives back what no expect took, in order.
    void SetRules(const PacketRules& rules, Inbox& stream, bool messages = false);
    // One poll's bytes; `endsMessage` when they are one whole datagram, which ends its packet.
    void Feed(const QByteArray& bytes, Clock::time_point at, bool endsMessage = false);
    // Ends the packet under way if its gap ran out by `now`; true when one ended.
    bool CheckGap(Clock::time_point now);
    // When the gap of the packet under way runs out; none when nothing waits on the clock.
    std::optional<Clock::time_point> GapEnd() const;
    // Ends the packet under way and hands every packet no expect took to `stream`, in order.
    void GiveBack(Inbox& stream);
    // Ends the packet under way and drops every packet; returns the bytes dropped.
    qsizetype Discard();

    // The index of the first ended packet `step` expects.
    std::optional<size_t> Find(const Step& step) const;
    // Takes the packet at `index`; those before it are passed over.
    Packet Take(size_t index);
    // Why an expect waiting `ms` found nothing; the packets it saw are done with, a packet
    // under way goes on.
    QString FailureDetail(int ms);

    // "gap 20 ms, end 0D 0A, length 8", or "off".
    static QString RulesText(const PacketRules& rules);

  private:
    void PacketEnded(const Packet& packet) override { ended_.push_back(packet); }

    PacketSplitter splitter_;
    std::deque<Packet> ended_;  // not yet taken by an expect
};

// The clock's time `t` in µs, and back: the packets' times.
int64_t UsOf(Clock::time_point t);
Clock::time_point TimeOfUs(int64_t us);

}  // namespace pv::run
