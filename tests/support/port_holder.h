#pragma once

#include <sys/types.h>

#include <string>

namespace pvtest {

// Another process holding a device open, as a second terminal program would: a child that
// opens `path` and keeps it until this object goes away. With `exclusive` it also takes the
// whole-file lock and the tty's exclusive flag, as the serial link itself does.
class PortHolder {
  public:
    PortHolder(const std::string& path, bool exclusive);
    ~PortHolder();
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    // The child's process id; 0 when it could not open the device.
    pid_t Pid() const { return holding_ ? pid_ : 0; }

  private:
    pid_t pid_ = -1;
    int release_ = -1;  // closing it lets the child go
    bool holding_ = false;
};

}  // namespace pvtest
