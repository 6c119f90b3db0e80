#pragma once

#include <pthread.h>

#include "link_target.h"

namespace pv {

// The items of line control a user asks for, as bits.
enum LineItem { kItemDtr = 1, kItemRts = 2, kItemBreak = 4, kItemFlow = 8 };

// The face of a link that carries line control: modem lines, DTR and RTS, the break, and
// flow control. A link offers it through Link::Lines(); the engine and the Port menu ask for
// it there and never for a link's class.
class LineControl {
  public:
    virtual ~LineControl() = default;
    // The modem bits (modem::k*, modem_control.h), or -1 when the open link has no modem
    // lines (a pty) or nothing is open.
    virtual int ModemBits() const = 0;
    // Raises or drops DTR or RTS (modem::kDtr, modem::kRts); false when it could not.
    virtual bool SetOutputLine(int bit, bool on) = 0;
    // Starts (on) or ends a break; false when it could not.
    virtual bool SetBreak(bool on) = 0;
    // The flow control the open applied.
    virtual FlowControl Flow() const = 0;
    // Waits on the calling thread until an input line changes: 0 then, EINTR when
    // WakeLineWait ended the wait, another error number when the link can wait no more (it
    // went away, or has no lines).
    virtual int WaitLineChange() = 0;
    // Ends a WaitLineChange under way on `waiter`, or the next one it starts soon after.
    virtual void WakeLineWait(pthread_t waiter) = 0;
    // The items (LineItem bits) the far end did not confirm when the link opened: a request for
    // them may go nowhere.
    virtual int Unconfirmed() const { return 0; }
};

}  // namespace pv
