#pragma once

#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>

namespace pvbench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// CPU time of the whole process, user and system.
inline double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `d` on one timer: the measured process should wake for the window,
// not for us.
inline void RunFor(Clock::duration d) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
    loop.exec();
}

}  // namespace pvbench
