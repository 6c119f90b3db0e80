#include "modem_control.h"

#include <linux/serial.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <mutex>

namespace pv {

namespace {

// The signal that interrupts a waiting TIOCMIWAIT. Its handler does nothing: the point is
// the EINTR, so it is installed without SA_RESTART.
const int kWakeSignal = SIGRTMIN + 3;

void Ignore(int) {}

class SystemControl : public ModemControl {
  public:
    int Get(int fd) override {
        int bits = 0;
        return ::ioctl(fd, TIOCMGET, &bits) == 0 ? bits : -1;
    }
    bool Set(int fd, int bits, bool on) override {
        return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
    }
    bool SetBreak(int fd, bool on) override { return ::ioctl(fd, on ? TIOCSBRK : TIOCCBRK) == 0; }
    int WaitChange(int fd) override {
        InstallHandler();
        return ::ioctl(fd, TIOCMIWAIT, modem::kInputs) == 0 ? 0 : errno;
    }
    void Wake(pthread_t waiter) override {
        InstallHandler();
        ::pthread_kill(waiter, kWakeSignal);
    }
    int LowLatency(int fd) override {
        serial_struct s{};
        if (::ioctl(fd, TIOCGSERIAL, &s) != 0) {
            return -1;
        }
        return (s.flags & ASYNC_LOW_LATENCY) != 0 ? 1 : 0;
    }
    bool SetLowLatency(int fd, bool on) override {
        // Only the one flag changes: the rest of the driver's settings are read back as found.
        serial_struct s{};
        if (::ioctl(fd, TIOCGSERIAL, &s) != 0) {
            return false;
        }
        if (on) {
            s.flags |= ASYNC_LOW_LATENCY;
        } else {
            s.flags &= ~ASYNC_LOW_LATENCY;
        }
        return ::ioctl(fd, TIOCSSERIAL, &s) == 0;
    }

  private:
    static void InstallHandler() {
        static std::once_flag once;
        std::call_once(once, [] {
            struct sigaction sa {};
            sa.sa_handler = Ignore;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = 0;
            ::sigaction(kWakeSignal, &sa, nullptr);
        });
    }
};

}  // namespace

ModemControl& SystemModemControl() {
    static SystemControl control;
    return control;
}

}  // namespace pv
