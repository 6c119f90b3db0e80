#pragma once

#include <netinet/in.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "fd_io.h"
#include "link.h"

namespace pv {

// A TCP listener serving up to kMaxClients clients at once: what any of them sends is polled in
// the order it is read, and a send goes to all of them. Clients coming and going, and one
// dropped for taking nothing, are told through TakeNote.
class ServerLink : public Link {
  public:
    static constexpr size_t kMaxClients = 8;

    ServerLink() = default;
    explicit ServerLink(ServerTarget target) : target_(std::move(target)) {}
    ~ServerLink() override;
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // Binds and listens at once: there is nothing to wait for.
    OpenStep StartOpen() override;
    bool IsOpen() const override { return listener_ >= 0; }
    const OpenFailure& LastOpenFailure() const override { return failure_; }
    // Stops listening and drops every client.
    void Close() override;
    // Sends the block to every client, all at the same time; a client that takes nothing for
    // `stall` is dropped while the others get the whole block. Returns `length` when at least
    // one client took it all, otherwise the most any client took.
    size_t Write(const uint8_t* data, size_t length) override;
    // Takes new clients (a client beyond the limit is closed at once), then reads what one
    // client sent, each client in turn.
    size_t Poll(uint8_t* buffer) override;
    std::string PollSource() const override { return source_; }
    bool TakeNote(std::string* note) override;
    LinkState State() const override;
    // Turns readable when a client comes or sends, or a client's connection ends.
    int Fd() const override { return epoll_; }
    // A listener never hangs up: clients come and go.
    bool HungUp() const override { return false; }

    void SetWriteStall(std::chrono::milliseconds stall) { stall_ = stall; }
    size_t ClientCount() const;

  private:
    struct Client {
        int fd = -1;
        std::string name;
    };
    void Accept();
    // Both with mutex_ held.
    void Drop(size_t index, const std::string& note);
    void Note(std::string text);

    ServerTarget target_;
    OpenFailure failure_;
    int listener_ = -1;
    int epoll_ = -1;
    std::string local_;
    std::string source_;
    size_t next_ = 0;  // the client read first by the next poll
    std::chrono::milliseconds stall_ = kWriteStall;
    // Polls run on the window's thread, sends may come from a timed sender's.
    mutable std::mutex mutex_;
    std::vector<Client> clients_;
    std::deque<std::string> notes_;
};

}  // namespace pv
