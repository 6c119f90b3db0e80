#include "serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "custom_rate.h"
#include "device_probe.h"
#include "fd_io.h"
#include "line_settings.h"

namespace pv {

namespace {

// The n of "COMn" for a positive decimal n, or 0.
unsigned long ComNumber(const std::string& name) {
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0 || name.size() > 3 + 9) {
        return 0;
    }
    unsigned long n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return 0;
        }
        n = n * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return n;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A lock file holds the owner's PID as ASCII (blanks and a newline allowed) or as a
// 4-byte binary int. Returns 0 when the content is neither.
pid_t LockOwner(const std::string& lockPath) {
    int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return 0;
    }
    char buf[64];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0) {
        return 0;
    }
    size_t len = static_cast<size_t>(n);

    size_t i = 0;
    while (i < len && (buf[i] == ' ' || buf[i] == '\t')) {
        ++i;
    }
    size_t digitsStart = i;
    long long pid = 0;
    while (i < len && buf[i] >= '0' && buf[i] <= '9' && pid <= 0x7fffffff) {
        pid = pid * 10 + (buf[i] - '0');
        ++i;
    }
    bool ascii = i > digitsStart && pid <= 0x7fffffff;
    while (ascii && i < len) {
        char c = buf[i++];
        ascii = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }
    if (ascii) {
        return static_cast<pid_t>(pid);
    }
    if (len == 4) {
        int32_t binary = 0;
        std::memcpy(&binary, buf, sizeof binary);
        return binary;
    }
    return 0;
}

// The live process, other than this one, whose lock file claims the device; 0 when none.
pid_t LockingProcess(const std::string& devicePath,
                     const std::vector<std::string>& lockDirectories) {
    std::string base = devicePath.substr(devicePath.rfind('/') + 1);
    for (const auto& dir : lockDirectories) {
        pid_t pid = LockOwner(dir + "/LCK.." + base);
        if (pid <= 0 || pid == ::getpid()) {
            continue;
        }
        if (::kill(pid, 0) == 0 || errno == EPERM) {
            return pid;
        }
    }
    return 0;
}

}  // namespace

std::string DevicePathIn(const std::string& devDir, const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    std::string path = devDir + "/" + name;
    unsigned long n = ComNumber(name);
    if (n > 0 && !Exists(path)) {
        return devDir + "/ttyS" + std::to_string(n - 1);
    }
    return path;
}

std::string DevicePathFor(const std::string& name) {
    return DevicePathIn("/dev", name);
}

std::vector<std::string> DefaultLockDirectories() {
    return {"/run/lock", "/var/lock"};
}

SerialLink::SerialLink(std::vector<std::string> lockDirectories)
    : lockDirectories_(std::move(lockDirectories)) {}

SerialLink::~SerialLink() {
    if (fd_ < 0) {
        return;
    }
    // New settings would apply to the bytes still queued; a stuck device must not hold the
    // program's end for ever.
    GiveBack(WaitUntilSent(fd_) ? TCSADRAIN : TCSANOW);
}

bool SerialLink::Open(const std::string& name, const std::string& settings, FlowControl flow) {
    target_ = SerialTarget{name, settings, flow};
    return OpenTarget();
}

bool SerialLink::OpenTarget() {
    Close();
    failure_ = OpenFailure{};
    const std::string& settings = target_.lineSettings;
    const FlowControl flow = target_.flow;
    const std::string path = DevicePathFor(target_.portName);
    // A settings text that cannot be read refuses the open before the device is touched, so
    // the port keeps its settings and no one else is kept out of it.
    LineSettingsFault fault;
    const std::optional<LineSettings> line = ParseLineSettings(settings, &fault);
    if (!line) {
        failure_.kind = OpenFailure::Kind::BadSettings;
        failure_.path = path;
        failure_.settings = fault;
        return false;
    }
    if (pid_t holder = LockingProcess(path, lockDirectories_)) {
        failure_ = HeldBy(path, holder);
        return false;
    }

    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure_ = DescribeOpenError(path, errno);
        return false;
    }
    termios found{};
    // The flock comes before TIOCEXCL so that a port held by someone else is left exactly as
    // they set it; root passes TIOCEXCL, so the flock is what keeps a second opener out.
    if (::tcgetattr(fd, &found) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        failure_ = DescribeUnusableDevice(path, fd, errno);
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    saved_ = found;
    savedRate_ = ReadRate(fd);

    termios t = found;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (flow == FlowControl::RtsCts) {
        t.c_cflag |= CRTSCTS;
    } else if (flow == FlowControl::XonXoff) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
    }
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    std::optional<uint32_t> customRate;
    if (!ApplyLineSettings(*line, t)) {
        customRate = line->rate;
    }
    // A driver refusing part of the configuration still leaves a usable port.
    ::tcsetattr(fd, TCSANOW, &t);
    if (customRate) {
        SetCustomRate(fd, *customRate);
    }
    // Without low latency a USB adapter holds received bytes for its latency timer (16 ms on
    // common chips), and the time each is read with them.
    const int latency = modem_->LowLatency(fd);
    lowLatencySet_ = latency == 0 && modem_->SetLowLatency(fd, true) && modem_->LowLatency(fd) == 1;
    lowLatencyRefused_ = latency != 1 && !lowLatencySet_;
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    hungUp_ = false;
    return true;
}

void SerialLink::Close() {
    if (fd_ < 0) {
        return;
    }
    ::tcflush(fd_, TCIOFLUSH);
    GiveBack(TCSANOW);
}

void SerialLink::GiveBack(int when) {
    ::tcsetattr(fd_, when, &saved_);
    if (savedRate_ && ReadRate(fd_) != savedRate_) {
        SetCustomRate(fd_, *savedRate_);
    }
    if (lowLatencySet_) {
        modem_->SetLowLatency(fd_, false);
    }
    lowLatencySet_ = false;
    lowLatencyRefused_ = false;
    // The exclusive flag belongs to the tty, not to our descriptor: it would outlive us.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    savedRate_.reset();
    hungUp_ = false;
}

bool SerialLink::SetOutputLine(int bit, bool on) {
    return fd_ >= 0 && modem_->Set(fd_, bit, on);
}

bool SerialLink::SetBreak(bool on) {
    return fd_ >= 0 && modem_->SetBreak(fd_, on);
}

size_t SerialLink::Write(const uint8_t* data, size_t length) {
    if (fd_ < 0) {
        return 0;
    }
    return WriteAll(fd_, data, length, false);
}

size_t SerialLink::Poll(uint8_t* buffer) {
    if (fd_ < 0) {
        return 0;
    }
    // The port never blocks, so one read takes what has arrived, up to a poll's share; a
    // larger backlog stays queued for the next polls: every byte the device sent is shown.
    const ssize_t n = ::read(fd_, buffer, kSerialPollMax);
    if (n > 0) {
        return static_cast<size_t>(n);
    }
    if (n < 0 && errno == EIO) {
        // A device that went away (an adapter pulled, the far end of a pty closed) is hung up
        // by the kernel, which then answers every request with EIO.
        hungUp_ = true;
        return 0;
    }
    // Woken with nothing to take: a hung-up line says so in its poll flags. Polls that bring
    // data never get here, so a stream pays nothing for the check.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) {
        hungUp_ = true;
    }
    return 0;
}

}  // namespace pv
