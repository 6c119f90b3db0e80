#pragma once

#include <sys/types.h>

#include <string>

namespace pvtest {

// A pty pair made by socat, each end reachable under a fixed path (a link) that outlives the
// pair: the device is `DevicePath()`, the far side of the line is held open by this fixture.
// Stop() takes both away as an unplugged adapter goes; Start() brings them back under the
// same paths, as a replugged one comes.
class SocatPty {
  public:
    // `folder` must exist; the links are made in it.
    explicit SocatPty(const std::string& folder);
    ~SocatPty();
    SocatPty(const SocatPty&) = delete;
    SocatPty& operator=(const SocatPty&) = delete;

    // Starts socat and waits for both links; false when they did not come.
    bool Start();
    // Ends socat and waits until it has gone.
    void Stop();

    const std::string& DevicePath() const { return device_; }
    // The far end, open while started.
    int FarFd() const { return far_; }
    void Write(const std::string& bytes);
    // Reads from the far end until `count` bytes came or a few seconds passed.
    std::string Read(size_t count);

  private:
    std::string device_;
    std::string farPath_;
    pid_t pid_ = -1;
    int far_ = -1;
};

}  // namespace pvtest
