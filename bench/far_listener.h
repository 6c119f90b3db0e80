#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace pvbench {

// A child process at the far end of the line that reads what the window sends and notes, by
// its own clock, when each byte 13 arrived: the ends of the frames a repeat sends. Its reading
// costs the window nothing. Fork it before the QApplication exists, as the feeder.
class FarListener {
  public:
    explicit FarListener(int fd);
    ~FarListener();
    FarListener(const FarListener&) = delete;
    FarListener& operator=(const FarListener&) = delete;

    void Start();
    // Ends the listening; the arrival times of every byte 13, in monotonic nanoseconds.
    std::vector<int64_t> Stop();

  private:
    void Kill();

    pid_t pid_ = -1;
    int controlFd_ = -1;
    int resultFd_ = -1;
};

}  // namespace pvbench
