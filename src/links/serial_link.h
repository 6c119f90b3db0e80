#pragma once

#include <termios.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link.h"
#include "modem_control.h"

namespace pv {

// The directories searched for the LCK..<device> files of other programs: /run/lock and
// /var/lock.
std::vector<std::string> DefaultLockDirectories();
// The most bytes one poll of a serial port takes.
constexpr size_t kSerialPollMax = kPollBufferSize - 1;

// One serial port driven through termios, opened exclusively. It carries line control.
class SerialLink : public Link, public LineControl {
  public:
    SerialLink() = default;
    explicit SerialLink(SerialTarget target) : target_(std::move(target)) {}
    // The end of the program: the port is given back as Close gives it back, except that
    // output still queued for the line goes out first instead of being thrown away.
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;
    // Looks for other programs' lock files in these directories instead of the default ones.
    explicit SerialLink(std::vector<std::string> lockDirectories);

    // Takes `name` (as typed, 8-bit, locale encoding), `settings` (such as "115200,n,8,1") and
    // `flow` as the target and opens it. A settings text that cannot be read refuses the open
    // (BadSettings) before the device is opened.
    bool Open(const std::string& name, const std::string& settings,
              FlowControl flow = FlowControl::None);
    // Opens the target's port with its line settings and flow control; never Pending.
    OpenStep StartOpen() override { return OpenTarget() ? OpenStep::Opened : OpenStep::Failed; }

    // The modem lines and the break go through `control` (the system's calls unless a test
    // gives a fake device); it must outlive the link.
    void SetModemControl(ModemControl* control) { modem_ = control; }
    int ModemBits() const override { return fd_ >= 0 ? modem_->Get(fd_) : -1; }
    bool SetOutputLine(int bit, bool on) override;
    bool SetBreak(bool on) override;
    FlowControl Flow() const override { return target_.flow; }
    int WaitLineChange() override { return fd_ >= 0 ? modem_->WaitChange(fd_) : EBADF; }
    void WakeLineWait(pthread_t waiter) override { modem_->Wake(waiter); }
    LineControl* Lines() override { return this; }

    bool IsOpen() const override { return fd_ >= 0; }
    const OpenFailure& LastOpenFailure() const override { return failure_; }
    void Close() override;
    size_t Write(const uint8_t* data, size_t length) override;
    // Reads what is waiting, at most kSerialPollMax bytes; the rest waits for the next poll.
    size_t Poll(uint8_t* buffer) override;

    int Fd() const override { return fd_; }
    bool HungUp() const override { return hungUp_; }
    bool LowLatencyRefused() const override { return lowLatencyRefused_; }

  private:
    bool OpenTarget();
    // Restores the settings found at open (`when` is a tcsetattr action), drops the exclusive
    // flag and closes.
    void GiveBack(int when);

    SerialTarget target_;
    int fd_ = -1;
    ModemControl* modem_ = &SystemModemControl();
    bool hungUp_ = false;
    termios saved_{};
    // The rate found at open, read separately: a rate outside the termios constants does not
    // survive a round trip through termios.
    std::optional<uint32_t> savedRate_;
    // Low latency was turned on at open and is turned off again at close.
    bool lowLatencySet_ = false;
    bool lowLatencyRefused_ = false;
    OpenFailure failure_;
    std::vector<std::string> lockDirectories_ = DefaultLockDirectories();
};

// Resolves a typed port name to a device path: a name with '/' is a path, a bare name
// is looked up in /dev, and COMn with no /dev/COMn names /dev/ttyS<n-1>.
std::string DevicePathFor(const std::string& name);
// The same rules with another directory in place of /dev.
std::string DevicePathIn(const std::string& devDir, const std::string& name);

}  // namespace pv
