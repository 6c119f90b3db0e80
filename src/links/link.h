#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "line_control.h"
#include "link_target.h"
#include "open_failure.h"

namespace pv {

// Largest block a single poll hands to the receive views.
constexpr size_t kPollBufferSize = 1024;

// What a link with more than one peer, or a local port of its own, has to show besides its
// bytes.
struct LinkState {
    std::string local;        // the address and port it listens on or sends from; empty for none
    int clients = -1;         // clients connected to a listener; -1 for a kind that has none
    std::string unreachable;  // the peer that last answered "port unreachable"; empty when none
};

// How far StartOpen got.
enum class OpenStep : uint8_t {
    Opened,   // the link is open
    Failed,   // LastOpenFailure says why
    Pending,  // still under way: FinishOpen once Fd() turns writable, GiveUpOpen after OpenBound()
};

// What every kind of link offers; MakeLink (link_factory.h) makes the one for a target, which
// it keeps for every open. No operation reports an error to the user: the caller learns
// whether an open succeeded, why it did not, and whether a poll brought bytes.
class Link {
  public:
    virtual ~Link() = default;

    // Starts opening the link's target without waiting on the network. A serial port is
    // opened or refused at once; a connect may stay Pending. An open link is closed first.
    virtual OpenStep StartOpen() = 0;
    // A Pending open whose descriptor turned ready, or whose recheck time came: ends it, or
    // stays Pending while there is more to wait for.
    virtual OpenStep FinishOpen() { return OpenStep::Failed; }
    // A Pending open that ran out of time: fails it and releases the descriptor.
    virtual void GiveUpOpen() {}
    // How long a Pending open may take, from the start or from the last change of what it waits
    // on.
    virtual std::chrono::milliseconds OpenBound() const { return std::chrono::milliseconds(0); }
    // What a Pending open waits on: its descriptor turning writable (a connect), or readable
    // (the far end's answers once connected).
    virtual bool PendingOnRead() const { return false; }
    // How soon FinishOpen must run again even if the descriptor stays quiet (an answer that
    // may never come); zero for no such time.
    virtual std::chrono::milliseconds PendingRecheck() const {
        return std::chrono::milliseconds(0);
    }

    virtual bool IsOpen() const = 0;
    // Why the last open failed; kind None after a successful one.
    virtual const OpenFailure& LastOpenFailure() const = 0;
    // Releases the device or socket, an open under way included. Harmless when nothing is open.
    virtual void Close() = 0;
    // Sends every byte of the block, in order, of any length, and returns how many went: fewer
    // only when the line stopped taking them (see WriteAll) or failed. Sends nothing while
    // closed.
    virtual size_t Write(const uint8_t* data, size_t length) = 0;
    // Never waits: copies what has already arrived into `buffer` (which holds PollCapacity()
    // bytes) and returns how many bytes that was; 0 means nothing to show.
    virtual size_t Poll(uint8_t* buffer) = 0;
    // True while bytes already taken from the descriptor wait for further polls: the descriptor
    // alone would not say that more is there.
    virtual bool HasBuffered() const { return false; }
    // The buffer a poll needs: kPollBufferSize, or more for a kind whose messages are read
    // whole (a datagram cannot be taken in parts).
    virtual size_t PollCapacity() const { return kPollBufferSize; }
    // True for a kind whose every poll takes one whole message (a datagram): the next poll's
    // bytes never continue it.
    virtual bool PollEndsMessage() const { return false; }
    // Who sent the last poll's bytes, for a kind with several peers; empty for one peer.
    virtual std::string PollSource() const { return {}; }
    // Takes the oldest line for the transcript that the link has to say (a client came or
    // went, a peer was unreachable), without the leading "-- "; false when there is none. Any
    // thread may call it.
    virtual bool TakeNote(std::string* /*note*/) { return false; }
    virtual LinkState State() const { return {}; }
    // The descriptor that turns readable when a poll has something to take (or the line
    // has failed); while an open is Pending, the one that turns writable when it ends; -1
    // while closed.
    virtual int Fd() const = 0;
    // True once a poll found that nothing more can ever arrive (the peer ended the stream or
    // the connection failed, the device went away), until the link is opened again. The
    // descriptor then stays readable for good, so waiting on it would only burn time.
    virtual bool HungUp() const = 0;
    // True while open when the driver would not hand received bytes on at once (a serial port
    // whose driver refused low latency): their times may be late by its latency timer.
    virtual bool LowLatencyRefused() const { return false; }
    // The link's line control, for a kind that carries it; nullptr for one that does not.
    virtual LineControl* Lines() { return nullptr; }
};

}  // namespace pv
