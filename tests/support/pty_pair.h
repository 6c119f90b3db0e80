#pragma once

#include <chrono>
#include <string>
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
    // Closes the master end: the slave then reports EIO, as when a USB adapter is pulled.
    void CloseMaster();

  private:
    int master_ = -1;
    int slaveKeep_ = -1;  // keeps the slave alive between opens by the code under test
    std::string slavePath_;
};

}  // namespace pvtest
