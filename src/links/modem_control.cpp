#include "modem_control.h"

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
