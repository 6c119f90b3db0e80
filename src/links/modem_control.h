#pragma once

#include <pthread.h>

namespace pv {

// Bits of the modem lines, as the system numbers them (TIOCM_*).
namespace modem {
constexpr int kDtr = 0x002;
constexpr int kRts = 0x004;
constexpr int kCts = 0x020;
constexpr int kDcd = 0x040;
constexpr int kRi = 0x080;
constexpr int kDsr = 0x100;
// The lines that come from the far side.
constexpr int kInputs = kCts | kDsr | kDcd | kRi;
}  // namespace modem

// The calls that reach a port's modem lines, its break and its driver's low latency, kept behind
// one interface so that a device without them (a pty) can be stood in for by a fake one.
class ModemControl {
  public:
    virtual ~ModemControl() = default;
    // The modem bits, or -1 when the device has no modem lines.
    virtual int Get(int fd) = 0;
    // Raises (on) or drops the lines in `bits`; false when the device refused.
    virtual bool Set(int fd, int bits, bool on) = 0;
    // Starts (on) or ends a break; false when the device refused.
    virtual bool SetBreak(int fd, bool on) = 0;
    // Waits until one of the input lines changes: 0 then, EINTR when Wake ended the wait,
    // another error number when the device can wait no more (it went away, or has no lines).
    virtual int WaitChange(int fd) = 0;
    // Ends a WaitChange under way on `waiter`, or the next one it starts soon after.
    virtual void Wake(pthread_t waiter) = 0;
    // Whether the driver hands received bytes on at once (1) or holds them for its latency
    // timer (0); -1 when it does not say.
    virtual int LowLatency(int fd) = 0;
    // Asks the driver for low latency (on) or for its usual timer; false when it refused.
    virtual bool SetLowLatency(int fd, bool on) = 0;
};

// The system's calls: TIOCMGET, TIOCMBIS/TIOCMBIC, TIOCSBRK/TIOCCBRK, TIOCMIWAIT and
// TIOCGSERIAL/TIOCSSERIAL.
ModemControl& SystemModemControl();

}  // namespace pv
