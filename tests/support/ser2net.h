#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace pvtest {

// ser2net run by a test: its own configuration in a temporary folder, one RFC 2217 accepter on
// 127.0.0.1 in front of `device`. Where ser2net is missing or does not start, Why() says so.
class Ser2net {
  public:
    explicit Ser2net(const std::string& device);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // Empty once ser2net listens; otherwise why it does not.
    const std::string& Why() const { return why_; }
    std::string PortName() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

  private:
    std::string why_;
    std::string folder_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

}  // namespace pvtest
