#include "feed.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "support/loopback_server.h"

namespace pvbench {

namespace {

// xorshift64*: a fixed seed gives the same stream on every run and every machine.
class Random {
  public:
    explicit Random(uint64_t seed) : s_(seed) {}
    uint64_t Next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1DULL;
    }

  private:
    uint64_t s_;
};

int64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntilNs(int64_t ns) {
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Waits up to `ms` for `events` on `fd`; false on timeout or error.
bool WaitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

// Writes what the descriptor takes now, up to `want` bytes of the stream from `offset`.
uint64_t WriteSome(int fd, bool socket, const std::vector<uint8_t>& block, uint64_t offset,
                   uint64_t want) {
    uint64_t done = 0;
    while (done < want) {
        const size_t at = static_cast<size_t>((offset + done) % block.size());
        const size_t len = static_cast<size_t>(std::min<uint64_t>(want - done, block.size() - at));
        ssize_t n = socket ? ::send(fd, block.data() + at, len, MSG_NOSIGNAL | MSG_DONTWAIT)
                           : ::write(fd, block.data() + at, len);
        if (n > 0) {
            done += static_cast<uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // full (EAGAIN) or gone: the rest waits for the next round
        }
    }
    return done;
}

// Sends whole datagrams of the stream from `offset` while `want` allows one more; a datagram the
// socket refuses (its buffer full, the port not yet open) is not counted and goes again later.
uint64_t SendDatagrams(int fd, const std::vector<uint8_t>& block, uint64_t offset, uint64_t want) {
    constexpr size_t kSize = Feeder::kDatagramBytes;
    uint8_t datagram[kSize];
    uint64_t done = 0;
    while (done + kSize <= want) {
        for (size_t i = 0; i < kSize; ++i) {
            datagram[i] = block[static_cast<size_t>((offset + done + i) % block.size())];
        }
        ssize_t n;
        do {
            n = ::send(fd, datagram, kSize, MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(kSize)) {
            break;
        }
        done += kSize;
    }
    return done;
}

uint64_t RunPaced(int fd, bool datagrams, const std::vector<uint8_t>& block, uint32_t rate,
                  double seconds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int64_t start = NowNs();
    const int64_t durationNs = static_cast<int64_t>(seconds * 1e9);
    const uint64_t total = static_cast<uint64_t>(seconds * rate);
    const int64_t kStepNs = static_cast<int64_t>(PacedStepMs() * 1e6);
    uint64_t written = 0;
    for (int64_t next = start + kStepNs;; next += kStepNs) {
        SleepUntilNs(std::min(next, start + durationNs));
        const int64_t elapsed = std::min(NowNs() - start, durationNs);
        const uint64_t due =
            std::min(total, static_cast<uint64_t>(static_cast<double>(rate) * elapsed / 1e9));
        if (due > written) {
            written += datagrams ? SendDatagrams(fd, block, written, due - written)
                                 : WriteSome(fd, false, block, written, due - written);
        }
        if (elapsed >= durationNs) {
            break;
        }
    }
    return written;
}

uint64_t RunFlood(int conn, const std::vector<uint8_t>& block, double seconds) {
    ::fcntl(conn, F_SETFL, ::fcntl(conn, F_GETFL) | O_NONBLOCK);
    const int64_t end = NowNs() + static_cast<int64_t>(seconds * 1e9);
    constexpr uint64_t kChunk = 64 * 1024;
    uint64_t written = 0;
    for (int64_t now = NowNs(); now < end; now = NowNs()) {
        const int leftMs = static_cast<int>((end - now + 999999) / 1000000);
        if (!WaitFor(conn, POLLOUT, std::min(leftMs, 100))) {
            continue;
        }
        const uint64_t n = WriteSome(conn, true, block, written, kChunk);
        written += n;
        if (n == 0) {
            pollfd p{conn, POLLOUT, 0};
            ::poll(&p, 1, 0);
            if (p.revents & (POLLERR | POLLHUP)) {
                break;  // the window went away
            }
        }
    }
    return written;
}

// Connects to a window that is about to listen on 127.0.0.1:`port`, trying again every 10 ms
// for up to two minutes; -1 when it never listened.
int ConnectWhenListening(uint16_t port) {
    for (int attempt = 0; attempt < 12000; ++attempt) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s >= 0 && pvtest::ConnectLoopback(s, port)) {
            return s;
        }
        if (s >= 0) {
            ::close(s);
        }
        ::usleep(10000);
    }
    return -1;
}

[[noreturn]] void ChildMain(Feeder::Mode mode, int fd, const std::vector<uint8_t>& block,
                            uint32_t rate, double seconds, uint16_t peerPort, int goFd,
                            int resultFd) {
    int conn = -1;
    if (mode == Feeder::Mode::ConnectFlood) {
        // The window listens once its port is opened, before the idle phase.
        conn = ConnectWhenListening(peerPort);
        if (conn < 0) {
            ::_exit(2);
        }
    }
    if (mode == Feeder::Mode::Datagrams) {
        if (!pvtest::ConnectLoopback(fd, peerPort)) {
            ::_exit(2);
        }
    }
    if (mode == Feeder::Mode::Flood) {
        // The window connects before the idle phase; accept it at once.
        if (!WaitFor(fd, POLLIN, 120000)) {
            ::_exit(2);
        }
        conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            ::_exit(2);
        }
        ::close(fd);
    }
    // Bounded: a parent that never starts the stream does not leave us behind.
    char go = 0;
    if (!WaitFor(goFd, POLLIN, 600000) || ::read(goFd, &go, 1) != 1) {
        ::_exit(3);
    }
    const bool paced = mode == Feeder::Mode::Paced || mode == Feeder::Mode::Datagrams;
    uint64_t written = paced ? RunPaced(fd, mode == Feeder::Mode::Datagrams, block, rate, seconds)
                             : RunFlood(conn, block, seconds);
    ssize_t ignored = ::write(resultFd, &written, sizeof written);
    (void)ignored;
    // A flood peer closes in order: what the kernel still holds is delivered after we exit.
    if (conn >= 0) {
        ::close(conn);
    }
    ::_exit(0);
}

}  // namespace

double PacedStepMs() {
    const char* env = std::getenv("PORTVANE_BENCH_STEP_MS");
    const double ms = env ? std::atof(env) : 2.0;
    return ms >= 0.05 ? ms : 2.0;
}

std::vector<uint8_t> TextBlock() {
    Random r(0x9E3779B97F4A7C15ULL);
    std::vector<uint8_t> block;
    for (int line = 0; line < 4000; ++line) {
        const int length = 55 + static_cast<int>(r.Next() % 11);
        for (int i = 0; i < length; ++i) {
            block.push_back(static_cast<uint8_t>(' ' + r.Next() % 95));
        }
        block.push_back('\r');
        block.push_back('\n');
    }
    return block;
}

std::vector<uint8_t> Utf8TextBlock() {
    // Characters a device's Chinese status lines are made of, and a few ASCII ones.
    const char32_t kChars[] =
        U"温度湿度压力电压电流设备状态正常异常报警复位就绪运行停止开关"
        U"通道数据读取写入校验错误成功失败时间日期版本编号端口串口网络"
        U"0123456789 :.%";
    const size_t count = sizeof kChars / sizeof kChars[0] - 1;
    Random r(0x2545F4914F6CDD1DULL);
    std::vector<uint8_t> block;
    for (int line = 0; line < 4000; ++line) {
        const int length = 18 + static_cast<int>(r.Next() % 5);
        for (int i = 0; i < length; ++i) {
            const char32_t ch = kChars[r.Next() % count];
            if (ch < 0x80) {
                block.push_back(static_cast<uint8_t>(ch));
            } else {  // all below U+10000: three bytes
                block.push_back(static_cast<uint8_t>(0xE0 | (ch >> 12)));
                block.push_back(static_cast<uint8_t>(0x80 | ((ch >> 6) & 0x3F)));
                block.push_back(static_cast<uint8_t>(0x80 | (ch & 0x3F)));
            }
        }
        block.push_back('\r');
        block.push_back('\n');
    }
    return block;
}

std::vector<uint8_t> SlowLineBlock() {
    Random r(0x94D049BB133111EBULL);
    std::vector<uint8_t> block;
    for (int line = 0; line < 1000; ++line) {
        for (uint32_t i = 0; i + 2 < kSlowLineBytes; ++i) {
            block.push_back(static_cast<uint8_t>(' ' + r.Next() % 95));
        }
        block.push_back('\r');
        block.push_back('\n');
    }
    return block;
}

std::vector<uint8_t> BinaryBlock() {
    Random r(0xD1B54A32D192ED03ULL);
    std::vector<uint8_t> block(4 * 1024 * 1024);
    for (auto& b : block) {
        b = static_cast<uint8_t>(r.Next() >> 56);
    }
    return block;
}

std::vector<uint8_t> StreamTail(const std::vector<uint8_t>& block, uint64_t total, size_t n) {
    n = static_cast<size_t>(std::min<uint64_t>(n, total));
    std::vector<uint8_t> tail(n);
    for (size_t i = 0; i < n; ++i) {
        tail[i] = block[static_cast<size_t>((total - n + i) % block.size())];
    }
    return tail;
}

Feeder::Feeder(Mode mode, int fd, const std::vector<uint8_t>& block, uint32_t bytesPerSecond,
               double seconds, uint16_t peerPort)
    : child_([&](int go, int result) {
          ChildMain(mode, fd, block, bytesPerSecond, seconds, peerPort, go, result);
      }) {}

Feeder::~Feeder() {
    Stop();
}

void Feeder::Start() {
    const char go = 1;
    if (::write(child_.Control(), &go, 1) != 1) {
        throw std::runtime_error("the feeder is gone");
    }
}

std::optional<uint64_t> Feeder::Written() {
    if (!written_ && child_.Result() >= 0 && WaitFor(child_.Result(), POLLIN, 0)) {
        uint64_t n = 0;
        if (::read(child_.Result(), &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
            written_ = n;
        }
    }
    return written_;
}

void Feeder::Stop() {
    child_.Kill();
}

}  // namespace pvbench
