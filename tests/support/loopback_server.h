#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace pvtest {

// 127.0.0.1:`port`.
sockaddr_in LoopbackAddress(uint16_t port);
// A socket of `type` (SOCK_STREAM or SOCK_DGRAM) bound to 127.0.0.1 on a port the system picks;
// `port` receives that port. Throws when the system refuses.
int BindLoopback(uint16_t& port, int type = SOCK_STREAM);
// Connects `fd` to 127.0.0.1:`port`; false when the connect failed.
bool ConnectLoopback(int fd, uint16_t port);

// A TCP server on 127.0.0.1 with a port picked by the system: the far end of a net link.
// It serves one client at a time.
class LoopbackServer {
  public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }

    // Waits for a client to connect; false when none came within `timeout`.
    bool Accept(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool HasClient() const { return client_ >= 0; }
    int ClientFd() const { return client_; }

    // Sends every byte to the client (blocking); false when the client went away.
    bool Send(const std::vector<unsigned char>& bytes);
    bool Send(const std::string& text);
    // Reads until `count` bytes arrived, the client closed, or `timeout` passed.
    // Safe to run on another thread while the test drives the link.
    std::vector<unsigned char> ReadExactly(
        size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Orderly close of the client connection (FIN).
    void CloseClient();
    // Abortive close of the client connection: the link sees a reset (RST).
    void ResetClient();

  private:
    int listener_ = -1;
    int client_ = -1;
    uint16_t port_ = 0;
};

// A listener on 127.0.0.1 whose accept queue is full and never drained: further SYNs are
// dropped, so a connect to it never completes, like a peer that does not answer.
class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    uint16_t Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }

    // Drops the filler clients and empties the queue, so the next SYN a waiting client
    // retransmits (about a second later) is answered and its connect completes.
    void Answer();

  private:
    void Release();

    int listener_ = -1;
    std::vector<int> fillers_;
    uint16_t port_ = 0;
};

// A loopback port with nothing listening on it: a connect there is refused.
uint16_t RefusingPort();

}  // namespace pvtest
