#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace pv {

// Where received bytes are cut into packets. Any of the three rules may be on; with several,
// a packet ends at the first that fires. All off is the line mode of the views.
struct PacketRules {
    static constexpr int kMinGapMs = 2;
    static constexpr int kMaxGapMs = 10000;
    static constexpr int kMaxLength = 4096;

    int gapMs = 0;   // the line quiet for this long ends a packet; 0: no such rule
    QByteArray end;  // a packet ends right after these bytes; empty: no such rule
    int length = 0;  // a packet ends when it holds this many bytes; 0: no such rule

    bool On() const { return gapMs > 0 || !end.isEmpty() || length > 0; }
    // Every value within its bounds.
    bool Valid() const;
    bool operator==(const PacketRules& o) const {
        return gapMs == o.gapMs && end == o.end && length == o.length;
    }
    bool operator!=(const PacketRules& o) const { return !(*this == o); }
};

// One packet: its bytes and when its first and last bytes were read, in µs since the epoch.
struct Packet {
    QByteArray bytes;
    int64_t firstUs = 0;
    int64_t lastUs = 0;
};

// Cuts a stream of received bytes into packets by the rules, on times its caller reads. The gap
// is checked whenever bytes come and whenever the caller looks in (a poll, a catch-up of the
// views): no timer of its own, so a quiet line costs nothing.
class PacketSplitter {
  public:
    // A packet no rule has ended by this many bytes ends anyway, so nothing waits unseen for
    // long and memory stays bounded under a stream that never goes quiet.
    static constexpr int kMaxBytes = PacketRules::kMaxLength;

    class Sink {
      public:
        virtual ~Sink() = default;
        // The first byte of a packet was read at `firstUs`.
        virtual void PacketStarted(int64_t firstUs) { (void)firstUs; }
        virtual void PacketEnded(const Packet& packet) = 0;
    };

    // The rules from now on; a packet under way goes on under them.
    void SetRules(const PacketRules& rules) { rules_ = rules; }
    const PacketRules& Rules() const { return rules_; }

    // The bytes of one read, all read at `nowUs`. When they are one whole message (a datagram),
    // the packet under way ends with them: the rules may split a message, never join two.
    void Feed(const uint8_t* bytes, size_t count, int64_t nowUs, Sink& sink,
              bool endsMessage = false);
    // Ends the packet under way if the line has been quiet for the gap by `nowUs`; true when it
    // did.
    bool CheckGap(int64_t nowUs, Sink& sink);
    // Ends the packet under way now (the stream ended, or the rules were turned off).
    void Finish(Sink& sink);
    // Forgets the packet under way.
    void Reset() { open_ = false; }

    bool HasOpen() const { return open_; }
    // When the gap of the packet under way runs out; -1 with none under way or no gap rule.
    int64_t GapEndUs() const;

  private:
    void End(Sink& sink);
    // How many of `bytes` the packet under way takes to end with the end bytes; SIZE_MAX when
    // they do not end it (or there is no such rule).
    size_t EndBytesWithin(const uint8_t* bytes, size_t count) const;

    PacketRules rules_;
    bool open_ = false;
    Packet packet_;
};

// A hex line of end bytes as the settings and the dialog hold it ("0D 0A"); false when it is
// not one.
bool ParseEndBytes(const QString& text, QByteArray* bytes);

}  // namespace pv
