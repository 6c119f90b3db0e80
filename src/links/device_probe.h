#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "open_failure.h"

namespace pv {

// These read why a serial device would not open, from what the system says at that moment.
// None of them changes anything, and none waits for long.

// Why open() of `path` failed with `error`: nothing there, a folder or file, no access (and
// which group grants it), or held by someone else (and by whom).
OpenFailure DescribeOpenError(const std::string& path, int error);
// Why the device at `path`, open as `fd`, cannot serve as a port: `error` came from
// tcgetattr (not a terminal) or flock (someone else holds the lock).
OpenFailure DescribeUnusableDevice(const std::string& path, int fd, int error);
// `path` is held by process `pid` (0 when unknown).
OpenFailure HeldBy(const std::string& path, int pid);

// The process holding a whole-file lock on the file open as `fd`, as /proc/locks lists it;
// 0 when none is listed.
int FlockHolder(int fd);
// The same from the text of /proc/locks, for the file with device `dev` and inode `ino`.
int FlockHolderIn(const std::string& locks, dev_t dev, ino_t ino);
// Another process that has `path` open, found through /proc/<pid>/fd within `budget`; 0 when
// none can be seen (other users' processes are hidden from a non-root user).
int OpenerOf(const std::string& path,
             std::chrono::milliseconds budget = std::chrono::milliseconds(250));
// Another process with an open file whose /proc/<pid>/fd link reads `target` (a path, or
// "socket:[inode]"), within `budget`; 0 when none can be seen.
int ProcessWithOpen(const std::string& target,
                    std::chrono::milliseconds budget = std::chrono::milliseconds(250));
// The inode of the IPv4 socket on local port `port` in a table of /proc/net (tcp or udp),
// a listening one only when `listening`; 0 when none is listed.
uint64_t SocketInodeIn(const std::string& table, uint16_t port, bool listening);
// The process holding local TCP (listening) or UDP port `port`, where the system tells; 0 when
// it does not (another user's process, or none).
int PortHolder(uint16_t port, bool udp);
// The system's name for process `pid`; empty when it cannot be read.
std::string ProcessName(int pid);

}  // namespace pv
