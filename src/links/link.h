#pragma once

#include <cstddef>
#include <cstdint>

#include "open_failure.h"

namespace pv {

// The two kinds of link, as the window holds the one in use and the settings keep it.
enum LinkKind : uint8_t { kSerialLink = 0, kNetLink = 1 };

// Largest block a single poll hands to the receive views.
constexpr size_t kPollBufferSize = 1024;

// What both link kinds offer the window once open. Opening differs per kind, so it is
// not part of this interface. No operation reports an error to the user: the window
// learns whether an open succeeded, why it did not, and whether a poll brought bytes.
class Link {
  public:
    virtual ~Link() = default;

    virtual bool IsOpen() const = 0;
    // Why the last open failed; kind None after a successful one.
    virtual const OpenFailure& LastOpenFailure() const = 0;
    // Releases the device or socket. Harmless when nothing is open.
    virtual void Close() = 0;
    // Sends every byte of the block, in order, of any length. Sends nothing while closed.
    virtual void Write(const uint8_t* data, size_t length) = 0;
    // Never waits: copies what has already arrived into `buffer` (which holds
    // kPollBufferSize bytes) and returns how many bytes that was; 0 means nothing to show.
    virtual size_t Poll(uint8_t* buffer) = 0;
    // The descriptor that turns readable when a poll has something to take (or the line
    // has failed); -1 while closed.
    virtual int Fd() const = 0;
    // True once a poll found that nothing more can ever arrive (the peer ended the stream or
    // the connection failed, the device went away), until the link is opened again. The
    // descriptor then stays readable for good, so waiting on it would only burn time.
    virtual bool HungUp() const = 0;
};

}  // namespace pv
