#pragma once

#include <netinet/in.h>

#include <deque>
#include <mutex>
#include <string>

#include "link.h"

namespace pv {

// The largest payload an IPv4 datagram carries.
constexpr size_t kMaxDatagram = 65507;

// UDP to one address and port: each write goes out as one datagram (a block beyond
// kMaxDatagram as several), and each poll takes one datagram whole, from whichever sender.
// A peer that answers "port unreachable" is told through State and a note; the link stays open.
class UdpLink : public Link {
  public:
    UdpLink() = default;
    explicit UdpLink(UdpTarget target) : target_(std::move(target)) {}
    ~UdpLink() override;
    UdpLink(const UdpLink&) = delete;
    UdpLink& operator=(const UdpLink&) = delete;

    // Binds the local port (the system picks one when the target has none) at once.
    OpenStep StartOpen() override;
    bool IsOpen() const override { return sock_ >= 0; }
    const OpenFailure& LastOpenFailure() const override { return failure_; }
    void Close() override;
    size_t Write(const uint8_t* data, size_t length) override;
    size_t Poll(uint8_t* buffer) override;
    size_t PollCapacity() const override { return kMaxDatagram; }
    bool PollEndsMessage() const override { return true; }
    std::string PollSource() const override { return source_; }
    bool TakeNote(std::string* note) override;
    LinkState State() const override;
    int Fd() const override { return sock_; }
    // Datagrams have no connection to lose.
    bool HungUp() const override { return false; }

    uint16_t LocalPort() const { return localPort_; }

  private:
    // Takes the errors the system queued for this socket; with mutex_ held.
    void TakeErrors();
    void Note(std::string text);

    UdpTarget target_;
    OpenFailure failure_;
    int sock_ = -1;
    sockaddr_in to_{};
    uint16_t localPort_ = 0;
    std::string source_;
    // Polls run on the window's thread, sends may come from a timed sender's.
    mutable std::mutex mutex_;
    std::string unreachable_;
    std::deque<std::string> notes_;
};

}  // namespace pv
