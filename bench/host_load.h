#pragma once

#include <vector>

namespace pvbench {

// CPU time of the calling thread, to the nanosecond (getrusage counts coarser).
double ThreadCpuMs();
// Milliseconds the hypervisor kept this machine's processors from running anything, in all.
double HostStealMs();
// What one bare sleep and wake-up costs this machine now. On a virtual machine this floor
// moves every wake-up bound figure from one minute to the next; printed beside them, it tells a
// busy host from a slower program.
double HostWakeUs();
// The system's load average over the last minute: runnable processes, this one included.
double HostLoad();
// The value at share `p` (0 to 1) of `v`, by the nearest rank; 0 when empty.
double Percentile(std::vector<double> v, double p);

}  // namespace pvbench
