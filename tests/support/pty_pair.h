#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace pvtest {

// A pseudo-terminal pair standing in for a serial device: the slave path is the "port",
// the master end is the far side of the line.
class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }
    // A slave descriptor held by the fixture: reads the line settings even while the code
    // under test holds the port exclusively.
    int SlaveFd() const { return slaveKeep_; }

    // Writes every byte to the master end.
    void Write(const std::vector<unsigned char>& bytes);
    void Write(const std::string& text);
    // Reads from the master until `count` bytes arrived or `timeout` passed.
    std::vector<unsigned char> ReadExactly(
        size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads whatever arrives until nothing more comes for `quiet`.
    std::vector<unsigned char> ReadAvailable(
        std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
    // The line's output speed as set on the slave (a termios speed constant such as B9600).
    unsigned Speed() const;
    // Closes the master end: the slave then reports EIO, as when a USB adapter is pulled.
    void CloseMaster();

  private:
    friend class BackgroundWrite;
    int master_ = -1;
    int slaveKeep_ = -1;  // keeps the slave alive between opens by the code under test
    std::string slavePath_;
};

// The most FIONREAD reports on a pty slave: the line discipline's own buffer. More that was
// written waits behind it and comes as reads make room.
constexpr int kPtyCountedMax = 4095;

// Writes to the master on a thread of its own while the test takes the bytes from the slave.
// The end waits for the thread; should a failed check have left the test before it took
// everything, the end takes the rest from the slave itself, so nothing hangs or aborts.
class BackgroundWrite {
  public:
    BackgroundWrite(PtyPair& pty, std::vector<unsigned char> bytes);
    ~BackgroundWrite();
    BackgroundWrite(const BackgroundWrite&) = delete;
    BackgroundWrite& operator=(const BackgroundWrite&) = delete;

    // Waits until every byte is written; false when writing failed.
    bool Join();

  private:
    PtyPair& pty_;
    std::vector<unsigned char> bytes_;
    std::atomic<bool> done_{false};
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace pvtest
