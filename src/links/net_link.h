#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "link.h"

namespace pv {

// A TCP port: decimal digits only, from 1 to 65535 (leading zeros allowed); anything else,
// "70000" and "5003abc" included, gives nothing.
std::optional<uint16_t> ParseNetPort(const std::string& text);
// The IPv4 address as `inet_addr` reads it, in network byte order (INADDR_NONE on failure).
uint32_t ParseNetAddress(const std::string& text);
// Whether an open reads `text` as an address: as ParseNetAddress does, the broadcast address
// only when it is written as such.
bool ReadableNetAddress(const std::string& text);
// What an open refuses before trying to connect, an address or port it cannot read (kind
// BadAddress or BadPort, filled as the open's failure is); kind None when both are read.
OpenFailure NetTargetFault(const std::string& address, const std::string& port);

// A TCP client connection to one IPv4 address and port.
class NetLink : public Link {
  public:
    NetLink() = default;
    explicit NetLink(NetTarget target) : target_(std::move(target)) {}
    ~NetLink() override;
    NetLink(const NetLink&) = delete;
    NetLink& operator=(const NetLink&) = delete;

    // Takes `ip` and `port` as the target and connects, blocking the caller up to the connect
    // bound; a refused connection fails at once.
    bool Open(const std::string& ip, const std::string& port);
    // Starts a connect to the target's address and port that the caller sees through.
    OpenStep StartOpen() override;
    OpenStep FinishOpen() override;
    void GiveUpOpen() override;
    std::chrono::milliseconds OpenBound() const override { return connectTimeout_; }

    bool IsOpen() const override { return sock_ >= 0 && !connecting_; }
    const OpenFailure& LastOpenFailure() const override { return failure_; }
    void Close() override;
    size_t Write(const uint8_t* data, size_t length) override;
    // Takes at most 1024 bytes of what has arrived; the rest waits in the kernel.
    size_t Poll(uint8_t* buffer) override;

    void SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }

    int Fd() const override { return sock_; }
    bool HungUp() const override { return hungUp_; }

  private:
    OpenStep Fail(int error);

    NetTarget target_;
    int sock_ = -1;
    bool connecting_ = false;  // sock_ is a connect under way
    bool hungUp_ = false;
    std::string address_;  // of the connect under way, for its failure
    uint16_t port_ = 0;
    std::chrono::steady_clock::time_point connectStarted_;
    std::chrono::milliseconds connectTimeout_{21000};
    OpenFailure failure_;
};

}  // namespace pv
