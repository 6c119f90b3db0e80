#pragma once

#include <cstdint>
#include <vector>

#include "child_process.h"

namespace pvbench {

// A child process at the far end of the line that reads what the window sends and notes, by
// its own clock, when each byte 13 arrived: the ends of the frames a repeat sends. Its reading
// costs the window nothing. Fork it before the QApplication exists, as the feeder.
class FarListener {
  public:
    explicit FarListener(int fd);
    FarListener(const FarListener&) = delete;
    FarListener& operator=(const FarListener&) = delete;

    void Start();
    // Ends the listening; the arrival times of every byte 13, in monotonic nanoseconds.
    std::vector<int64_t> Stop();

  private:
    ChildProcess child_;
};

}  // namespace pvbench
