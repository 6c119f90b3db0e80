/*
 * Explains why a serial device would not open or cannot serve as a port, by reading stat results,
 * /proc and the user and group databases without changing anything. DescribeOpenError and
 * DescribeUnusableDevice turn an error number into an OpenFailure, letting the file's type decide
 * first and the error number after. A refused access goes through DescribeAccess to name the group
 * that would grant it. A busy or locked device goes through HeldBy, with a pid taken from
 * /proc/locks or found by scanning every /proc/<pid>/fd. PortHolder reuses that scan to match a
 * socket inode listed in /proc/net.
 */
#include "device_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace pv {

namespace {

// Reads a small file whole (/proc entries report size 0, so no stat first); empty on failure.
std::string ReadSmallFile(const std::string& path, size_t limit = 1 << 20) {
    // O_NONBLOCK keeps the open from waiting on the file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    std::string text;
    char buf[4096];
    ssize_t n;
    // The limit is checked before each read, so the text may pass it by up to one 4096-byte
    // buffer; end of file or a read error ends the loop and keeps what was read.
    while (text.size() < limit && (n = ::read(fd, buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// True only for a non-empty run of ASCII digits, which is how /proc names its process and
// descriptor entries.
bool AllDigits(const char* s) {
    if (*s == '\0') {
        return false;
    }
    for (; *s; ++s) {
        if (*s < '0' || *s > '9') {
            return false;
        }
    }
    return true;
}

OpenFailure Failure(OpenFailure::Kind kind, const std::string& path, int error) {
    OpenFailure f;
    f.kind = kind;
    f.path = path;
    f.error = error;
    return f;
}

// A folder, a plain file or some other non-terminal: nothing else matters about the failure.
bool DescribeFileType(const struct stat& st, OpenFailure& f) {
    if (S_ISDIR(st.st_mode)) {
        f.kind = OpenFailure::Kind::Directory;
    } else if (S_ISREG(st.st_mode)) {
        f.kind = OpenFailure::Kind::PlainFile;
    } else if (!S_ISCHR(st.st_mode)) {
        f.kind = OpenFailure::Kind::NotSerial;
    } else {
        // A character device leaves f untouched and returns false, so the caller goes on to judge
        // by the error number.
        return false;
    }
    return true;
}

std::string GroupName(gid_t gid) {
    // sysconf gives -1 when it has no size hint, and 16384 bytes are used then.
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    group g{};
    group* found = nullptr;
    // ERANGE means the buffer was too small, so it is doubled until the lookup fits or the buffer
    // reaches 1 MiB; an unknown group leaves found null and gives an empty name.
    while (::getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == ERANGE &&
           buf.size() < 1 << 20) {
        buf.resize(buf.size() * 2);
    }
    return found ? std::string(found->gr_name) : std::string();
}

bool SessionHasGroup(gid_t gid) {
    // The effective group is checked on its own, because getgroups need not list it.
    if (::getegid() == gid) {
        return true;
    }
    // The first call only counts the supplementary groups; the second fills them, and its own
    // count is used for the search.
    int n = ::getgroups(0, nullptr);
    if (n <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<size_t>(n));
    n = ::getgroups(n, groups.data());
    return n > 0 && std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// Whether the user database lists this user in `gid`, whatever the session was started with.
bool UserListedInGroup(gid_t gid) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) {
        return false;
    }
    // getgrouplist returns -1 when the slots are too few and sets n to the count it needs; the
    // vector grows to that and the call is retried, giving up if n did not grow or passes 65536.
    int n = 64;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    while (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n) < 0) {
        if (n <= static_cast<int>(groups.size()) || n > 65536) {
            return false;
        }
        groups.resize(static_cast<size_t>(n));
    }
    return std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// Access was refused to a character device: name its group when that group may read and write
// it and the user is not its owner, since joining it is then what grants access.
void DescribeAccess(const struct stat& st, OpenFailure& f) {
    const mode_t groupRw = S_IRGRP | S_IWGRP;
    // No group is named when it is root's (gid 0), lacks read or write, when the user owns the
    // file (the owner bits then apply, not the group's), or when the session already has the
    // group.
    if (st.st_gid == 0 || (st.st_mode & groupRw) != groupRw || st.st_uid == ::geteuid() ||
        SessionHasGroup(st.st_gid)) {
        return;
    }
    f.group = GroupName(st.st_gid);
    if (!f.group.empty()) {
        // The session lacks the group (checked above), so a listing in the user database means a
        // new login would grant it.
        f.groupNeedsLogin = UserListedInGroup(st.st_gid);
    }
}

}  // namespace

std::string ProcessName(int pid) {
    if (pid <= 0) {
        return {};
    }
    std::string name = ReadSmallFile("/proc/" + std::to_string(pid) + "/comm", 256);
    // The comm file ends in a newline; trailing newlines and NULs are dropped.
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) {
        name.pop_back();
    }
    return name;
}

OpenFailure HeldBy(const std::string& path, int pid) {
    OpenFailure f = Failure(OpenFailure::Kind::Held, path, 0);
    // A pid of zero or below is stored as 0, which ProcessName turns into an empty name.
    f.holderPid = pid > 0 ? pid : 0;
    f.holderName = ProcessName(f.holderPid);
    return f;
}

int FlockHolderIn(const std::string& locks, dev_t dev, ino_t ino) {
    // "1: FLOCK  ADVISORY  WRITE 1234 00:18:3 0 EOF"; waiters carry "->" after the number.
    std::istringstream lines(locks);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, pid, file;
        // Any other kind of lock is skipped, and a waiter's line has "->" as its second word, so
        // it fails this test too and only holders are reported.
        if (!(words >> number >> kind) || kind != "FLOCK") {
            continue;
        }
        if (!(words >> mode >> access >> pid >> file)) {
            continue;
        }
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        char tail = 0;
        // The field reads major:minor:inode with hexadecimal device numbers, so "00:18:3" gives
        // major 0, minor 24, inode 3; a character after the inode makes the count 4 and rejects
        // the line.
        if (std::sscanf(file.c_str(), "%x:%x:%lu%c", &major, &minor, &inode, &tail) != 3) {
            continue;
        }
        // The device must match as well, since inode numbers repeat across file systems.
        if (major != ::major(dev) || minor != ::minor(dev) || inode != ino) {
            continue;
        }
        // A pid that does not parse or does not fit an int is passed over and the search goes on.
        const long holder = std::strtol(pid.c_str(), nullptr, 10);
        if (holder > 0 && holder <= INT_MAX) {
            return static_cast<int>(holder);
        }
    }
    return 0;
}

int FlockHolder(int fd) {
    struct stat st {};
    // A descriptor fstat cannot read gives 0, the same as no holder.
    if (::fstat(fd, &st) != 0) {
        return 0;
    }
    return FlockHolderIn(ReadSmallFile("/proc/locks"), st.st_dev, st.st_ino);
}

int OpenerOf(const std::string& path, std::chrono::milliseconds budget) {
    char resolved[PATH_MAX];
    // The path is resolved to its absolute, symlink-free form, because the /proc/<pid>/fd links
    // read that form.
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return 0;
    }
    return ProcessWithOpen(resolved, budget);
}

int ProcessWithOpen(const std::string& target, std::chrono::milliseconds budget) {
    // The deadline is checked only between processes, so one process's descriptor list is always
    // read to its end.
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const std::string self = std::to_string(::getpid());

    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return 0;
    }
    int found = 0;
    while (found == 0 && std::chrono::steady_clock::now() < deadline) {
        dirent* process = ::readdir(proc);
        if (process == nullptr) {
            break;
        }
        // Only numeric entries are processes, and this process is skipped so its own descriptor on
        // the device is never reported.
        if (!AllDigits(process->d_name) || self == process->d_name) {
            continue;
        }
        const std::string fdDir = std::string("/proc/") + process->d_name + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (fds == nullptr) {
            continue;  // gone, or another user's
        }
        // readlink only: it names the file without touching the file system it lives on.
        while (dirent* entry = ::readdir(fds)) {
            if (!AllDigits(entry->d_name)) {
                continue;
            }
            char link[PATH_MAX];
            ssize_t n = ::readlink((fdDir + "/" + entry->d_name).c_str(), link, sizeof link);
            // readlink adds no terminating NUL, so the whole target is compared against exactly
            // the n bytes read; a link that only begins like the target does not match.
            if (n > 0 && target.compare(0, std::string::npos, link, static_cast<size_t>(n)) == 0) {
                found = std::atoi(process->d_name);
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

uint64_t SocketInodeIn(const std::string& table, uint16_t port, bool listening) {
    // "0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000 1000 0 4711 ...":
    // the local address and port in hex, the state (0A: listening), and the inode tenth.
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(words >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        // The port follows the last colon of the local address field.
        const size_t colon = local.rfind(':');
        // When `listening`, only state 0A counts; PortHolder passes false for UDP tables.
        if (colon == std::string::npos || (listening && state != "0A")) {
            continue;
        }
        // The port is hexadecimal: "0100007F:1F90" gives 0x1F90, which is 8080.
        if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port) {
            continue;
        }
        // A zero inode cannot be matched to a descriptor, so such a line is passed over.
        const unsigned long long number = std::strtoull(inode.c_str(), nullptr, 10);
        if (number != 0) {
            return number;
        }
    }
    return 0;
}

int PortHolder(uint16_t port, bool udp) {
    const char* table = udp ? "/proc/net/udp" : "/proc/net/tcp";
    const uint64_t inode = SocketInodeIn(ReadSmallFile(table), port, !udp);
    // A socket shows in its holder's descriptor list as a link reading socket:[inode], so the same
    // scan finds the process.
    return inode == 0 ? 0 : ProcessWithOpen("socket:[" + std::to_string(inode) + "]");
}

OpenFailure DescribeOpenError(const std::string& path, int error) {
    using Kind = OpenFailure::Kind;
    OpenFailure f = Failure(Kind::System, path, error);
    // These errors mean nothing usable is at the path, so nothing more is looked up.
    if (error == ENOENT || error == ENOTDIR || error == ENXIO || error == ENODEV) {
        f.kind = Kind::NoDevice;
        return f;
    }
    struct stat st {};
    const bool known = ::stat(path.c_str(), &st) == 0;
    // When stat works, the file's type outranks the error number; a character device falls through
    // to the error checks.
    if (known && DescribeFileType(st, f)) {
        return f;
    }
    if (error == EISDIR) {
        f.kind = Kind::Directory;
    } else if (error == EACCES || error == EPERM) {
        f.kind = Kind::AccessDenied;
        // The owner, group and mode come from stat, so the group is sought only when stat worked.
        if (known) {
            DescribeAccess(st, f);
        }
    } else if (error == EBUSY) {
        // The tty's exclusive flag: someone else opened it first.
        f = HeldBy(path, OpenerOf(path));
        // HeldBy starts with error 0, so the EBUSY is put back.
        f.error = error;
    }
    return f;
}

OpenFailure DescribeUnusableDevice(const std::string& path, int fd, int error) {
    using Kind = OpenFailure::Kind;
    // EWOULDBLOCK comes from flock: the holder listed in /proc/locks is preferred, then any other
    // process with the device open.
    if (error == EWOULDBLOCK) {
        int holder = FlockHolder(fd);
        OpenFailure f = HeldBy(path, holder > 0 ? holder : OpenerOf(path));
        f.error = error;
        return f;
    }
    OpenFailure f = Failure(Kind::System, path, error);
    struct stat st {};
    // As in DescribeOpenError, a non-terminal file type decides before the error number.
    if (::fstat(fd, &st) == 0 && DescribeFileType(st, f)) {
        return f;
    }
    // From tcgetattr these mean the character device is not a terminal; any other error stays
    // System.
    if (error == ENOTTY || error == EINVAL) {
        f.kind = Kind::NotSerial;
    }
    return f;
}

}  // namespace pv
