/*
 * Tests the device probe in three ways. It reads which process holds a FLOCK on a device inode
 * from lock-table text. It finds a process that has a pty slave open. It reads process names as
 * the system reports them. The pty tests use real helper processes from PortHolder, once holding
 * an exclusive lock and once merely keeping the device open, so the probe sees genuine system
 * state.
 */
#include "links/device_probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/port_holder.h"
#include "support/pty_pair.h"

namespace {

TEST(DeviceProbe, FlockHolderIsReadFromTheLockTable) {
    const dev_t dev = makedev(0x00, 0x18);
    // Each row tests one rule. Row 1 is a POSIX lock and the "->" row waits on lock 2. Row 3 has
    // pid -1 and row 4 sits on device 00:19. Only row 5 is a plain FLOCK on inode 3 of device
    // 00:18, so it is the answer.
    const std::string table =
        "1: POSIX  ADVISORY  WRITE 700 00:18:3 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 800 00:18:4 0 EOF\n"
        "2: -> FLOCK  ADVISORY  WRITE 801 00:18:3 0 EOF\n"
        "3: FLOCK  ADVISORY  WRITE -1 00:18:3 0 EOF\n"
        "4: FLOCK  ADVISORY  WRITE 900 00:19:3 0 EOF\n"
        "5: FLOCK  ADVISORY  WRITE 1234 00:18:3 0 EOF\n";
    EXPECT_EQ(pv::FlockHolderIn(table, dev, 3), 1234);  // not the POSIX lock, waiter, OFD
    EXPECT_EQ(pv::FlockHolderIn(table, dev, 4), 800);
    // The same inode number on another device has no holder, and the answer for that is 0.
    EXPECT_EQ(pv::FlockHolderIn(table, makedev(0xfd, 0x1a), 4), 0);
    EXPECT_EQ(
        pv::FlockHolderIn("1: FLOCK  ADVISORY  WRITE 55 fd:1a:4 0 EOF\n", makedev(0xfd, 0x1a), 4),
        55);  // major and minor are hexadecimal
    EXPECT_EQ(pv::FlockHolderIn("", dev, 3), 0);
    // Empty text and malformed lines give 0 instead of failing.
    EXPECT_EQ(pv::FlockHolderIn("garbage\n1:\n", dev, 3), 0);
}

TEST(DeviceProbe, FindsTheProcessThatHoldsADevice) {
    pvtest::PtyPair pty;
    {
        pvtest::PortHolder holder(pty.SlavePath(), true);
        ASSERT_GT(holder.Pid(), 0);
        const int fd = open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {  // root passes the exclusive flag; others are refused at the door
            EXPECT_EQ(pv::FlockHolder(fd), holder.Pid());
            close(fd);
        }
        // OpenerOf works from the path alone, so it finds the holder even when this process was
        // refused the descriptor above.
        EXPECT_EQ(pv::OpenerOf(pty.SlavePath()), holder.Pid());
    }
    // Someone who merely has it open is found as well; this process itself never is.
    {
        pvtest::PortHolder holder(pty.SlavePath(), false);
        ASSERT_GT(holder.Pid(), 0);
        EXPECT_EQ(pv::OpenerOf(pty.SlavePath()), holder.Pid());
    }
    // With the holder gone the answer is 0, although the pty pair still exists in this process.
    EXPECT_EQ(pv::OpenerOf(pty.SlavePath()), 0);
    EXPECT_EQ(pv::OpenerOf("/dev/portvane-missing"), 0);
}

TEST(DeviceProbe, ProcessNamesAsTheSystemGivesThem) {
    std::ifstream comm("/proc/self/comm");
    std::string self;
    std::getline(comm, self);
    EXPECT_EQ(pv::ProcessName(getpid()), self);
    EXPECT_EQ(pv::ProcessName(0), "");

    // The child exits and is reaped, which leaves a pid that no longer names a process, and that
    // must give an empty name.
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    EXPECT_EQ(pv::ProcessName(gone), "");
}

}  // namespace

// The socket on a local port, as /proc/net lists it: a listening one only when asked, its port
// read in hex.
TEST(SocketInode, FoundByLocalPort) {
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n"
        "   0: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000 "
        "       0 111 1 0000000000000000 20 4 30 10 -1\n"
        "   1: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 "
        "       0 222 1 0000000000000000 100 0 0 10 0\n";
    // Both rows have local port 1F90, which is 8080. Row 1, in state 0A (listening), has inode
    // 222, so that is the answer when a listener is asked for. The connected row 0 has inode 111.
    EXPECT_EQ(pv::SocketInodeIn(table, 8080, true), 222u);
    EXPECT_EQ(pv::SocketInodeIn(table, 8080, false), 111u);
    EXPECT_EQ(pv::SocketInodeIn(table, 8081, false), 0u);
    EXPECT_EQ(pv::SocketInodeIn("", 8080, false), 0u);
}
