#include "host_load.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

namespace pvbench {

double ThreadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double HostStealMs() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    double field[8] = {};
    stat >> cpu;
    for (double& f : field) {
        stat >> f;
    }
    return field[7] * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double HostWakeUs() {
    constexpr int kWakes = 500;
    const double ms0 = ThreadCpuMs();
    for (int i = 0; i < kWakes; ++i) {
        ::poll(nullptr, 0, 2);
    }
    return (ThreadCpuMs() - ms0) / kWakes * 1000;
}

PtyWake HostPtyWake(double seconds) {
    const int writes = static_cast<int>(seconds * 500);
    int master = -1;
    int slave = -1;
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        return {};
    }
    std::thread writer([master, writes] {
        timespec at{};
        ::clock_gettime(CLOCK_MONOTONIC, &at);
        const char piece[184] = {};
        for (int i = 0; i < writes; ++i) {
            at.tv_nsec += 2000000;
            if (at.tv_nsec >= 1000000000) {
                at.tv_nsec -= 1000000000;
                ++at.tv_sec;
            }
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
            if (::write(master, piece, sizeof piece) < 0) {
                break;
            }
        }
    });
    PtyWake result;
    const double ms0 = ThreadCpuMs();
    double lastWall = 0;
    double lastRun = 0;
    pollfd fd{slave, POLLIN, 0};
    char buffer[4096];
    // The writer's last piece is followed by silence: the reader stops there.
    while (::poll(&fd, 1, 100) > 0 && ::read(slave, buffer, sizeof buffer) > 0) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const double wall =
            static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
        const double run = ThreadCpuMs();
        if (result.wakes > 0) {
            const double gap = wall - lastWall;
            if (gap > result.gapMaxMs) {
                result.gapMaxMs = gap;
                result.gapMaxRunMs = run - lastRun;
            }
            result.gapsOver10Ms += gap > 10;
        }
        lastWall = wall;
        lastRun = run;
        ++result.wakes;
    }
    result.usPerWake = result.wakes > 0 ? (ThreadCpuMs() - ms0) / result.wakes * 1000 : 0;
    writer.join();
    ::close(slave);
    ::close(master);
    return result;
}

double HostLoad() {
    std::ifstream loadavg("/proc/loadavg");
    double oneMinute = 0;
    loadavg >> oneMinute;
    return oneMinute;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const double rank = std::ceil(p * static_cast<double>(v.size()));
    const size_t i = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return v[std::min(i, v.size() - 1)];
}

}  // namespace pvbench
