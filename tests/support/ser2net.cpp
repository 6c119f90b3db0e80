/*
 * Starts ser2net as a child process for a test. It writes a YAML configuration into a fresh
 * mkdtemp folder that puts a Telnet RFC 2217 accepter, on a loopback port chosen by FreePort, in
 * front of the given device. The constructor then polls the kernel's TCP table until that port
 * listens, or records in why_ why it gave up. The destructor terminates and reaps the child, and
 * deletes the files only when start-up succeeded, so after a failure the log named in why_
 * remains.
 */
#include "ser2net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace pvtest {

namespace {

std::string FindProgram() {
    for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net",
                             "/usr/local/bin/ser2net"}) {
        if (::access(path, X_OK) == 0) {
            return path;
        }
    }
    return {};
}

// A loopback port free a moment ago.
uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    uint16_t port = 0;
    // Binding to port 0 lets the kernel pick a port. The socket is closed right away, so another
    // process may take the port before ser2net binds it. A failed socket or bind yields 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
        port = ntohs(a.sin_port);
    }
    ::close(fd);
    return port;
}

// Whether something listens on 127.0.0.1:`port`, read from the kernel's table so that no
// connection is made.
bool Listening(uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A") {
            return true;
        }
    }
    return false;
}

}  // namespace

Ser2net::Ser2net(const std::string& device) {
    const std::string program = FindProgram();
    if (program.empty()) {
        why_ = "ser2net is not installed (scripts/setup installs it)";
        return;
    }
    char folder[] = "/tmp/pv-ser2net-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        why_ = "no temporary folder";
        return;
    }
    folder_ = folder;
    port_ = FreePort();
    const std::string config = folder_ + "/ser2net.yaml";
    std::ofstream(config) << "connection: &pv\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port_ << "\n"
                          << "  connector: serialdev," << device << ",9600n81,local\n";
    const std::string pidFile = folder_ + "/ser2net.pid";
    const std::string log = folder_ + "/ser2net.log";
    pid_ = ::fork();
    // In the child, stdout and stderr go to the log. If exec fails the child exits with 127, which
    // the wait below reports as ending at once.
    if (pid_ == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execl(program.c_str(), program.c_str(), "-n", "-c", config.c_str(), "-P", pidFile.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Listening(port_)) {
        int status = 0;
        // A child that has exited is reaped here and pid_ is cleared, so the destructor sends no
        // signal to a process that is gone.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            why_ = "ser2net ended at once; see " + log;
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            why_ = "ser2net did not listen within 10 s; see " + log;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Ser2net::~Ser2net() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty() && why_.empty()) {
        std::remove((folder_ + "/ser2net.yaml").c_str());
        std::remove((folder_ + "/ser2net.pid").c_str());
        std::remove((folder_ + "/ser2net.log").c_str());
        ::rmdir(folder_.c_str());
    }
}

}  // namespace pvtest
