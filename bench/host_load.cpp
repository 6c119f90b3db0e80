/*
 * Measures how busy the host is, with thread CPU time, steal time, load average and wake cost, and
 * ranks samples by nearest rank.
 */
#include "host_load.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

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
    // The eighth number after the cpu label is steal, in clock ticks; dividing by _SC_CLK_TCK and
    // scaling gives milliseconds.
    return field[7] * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double HostWakeUs() {
    constexpr int kWakes = 500;
    const double ms0 = ThreadCpuMs();
    for (int i = 0; i < kWakes; ++i) {
        ::poll(nullptr, 0, 2);
    }
    // Reports the CPU microseconds this thread spends per 2 ms sleep and wake; for example, 500
    // wakes costing 5 ms give 10.
    return (ThreadCpuMs() - ms0) / kWakes * 1000;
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
