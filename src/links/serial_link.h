#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link.h"

namespace pv {

// The most bytes one poll of a serial port takes.
constexpr size_t kSerialPollMax = kPollBufferSize - 1;

// One serial port driven through termios, opened exclusively.
class SerialLink : public Link {
  public:
    SerialLink() = default;
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // `name` is the port name as typed (8-bit, locale encoding), `settings` the line
    // settings text such as "115200,n,8,1". A settings text that cannot be read leaves
    // the port's line settings as they are; the open still succeeds.
    bool Open(const std::string& name, const std::string& settings);

    bool IsOpen() const override { return fd_ >= 0; }
    void Close() override;
    void Write(const uint8_t* data, size_t length) override;
    // Reads what is waiting, at most kSerialPollMax bytes; the rest waits for the next poll.
    size_t Poll(uint8_t* buffer) override;

    int Fd() const override { return fd_; }

  private:
    int fd_ = -1;
    termios saved_{};
    // The rate found at open, read separately: a rate outside the termios constants does not
    // survive a round trip through termios.
    std::optional<uint32_t> savedRate_;
};

// Resolves a typed port name to a device path: a name with '/' is a path, a bare name
// is looked up in /dev, and COMn with no /dev/COMn names /dev/ttyS<n-1>.
std::string DevicePathFor(const std::string& name);
// The same rules with another directory in place of /dev.
std::string DevicePathIn(const std::string& devDir, const std::string& name);

// Replaces the directories searched for LCK..<device> files (by default /run/lock and
// /var/lock) and returns the previous list.
std::vector<std::string> SetLockDirectoriesForTest(std::vector<std::string> dirs);

}  // namespace pv
