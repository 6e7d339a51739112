// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/program/serve_process.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Starts the server with its standard error going into a pipe and learns from that log which ports
// it listens on, so a test can ask for port 0 and still find it. The constructor returns only once
// the log names as many protocols as the arguments ask for, and throws otherwise. The log is read
// only while readLogUntil() runs and piles up in one string, so a later search also finds earlier
// lines. The free functions are the viewers' side: raw sockets that connect, read to the close, or
// check that bytes keep coming.
constexpr auto START_PATIENCE = std::chrono::seconds(10);

// Never negative, because poll() takes a negative timeout as no limit: a deadline 300 ms past
// gives 0, not -300.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

} // namespace

ServeProcess::ServeProcess(const std::vector<std::string>& arguments, const ChildSetup& setup) {
    int logPipe[2];
    if (pipe2(logPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for the server's log");
    }
    pid_ = startProgram(SERVE_PATH, arguments, [&] {
        // dup2() leaves the copy without close-on-exec, so standard error survives the exec while
        // the pipe's own two descriptors do not.
        dup2(logPipe[1], STDERR_FILENO);
        if (setup) {
            setup();
        }
    });
    // Were this end kept open here, reading the log would never meet its end after the server has
    // gone.
    close(logPipe[1]);
    logPipe_ = logPipe[0];
    std::size_t listeners = 0;
    for (const std::string& argument : arguments) {
        if (argument == "--telnet" || argument == "--http" || argument == "--ssh") {
            ++listeners;
        }
    }
    const std::regex listening("listening for ([a-z]+) on [^\\n]*:([0-9]+)\\n");
    readLogUntil(
        [&](const std::string& log) {
            // Each call sees the whole log again, so the ports are rebuilt from its start.
            ports_.clear();
            for (auto at = std::sregex_iterator(log.begin(), log.end(), listening);
                 at != std::sregex_iterator(); ++at) {
                ports_[(*at)[1].str()] = std::stoi((*at)[2].str());
            }
            return ports_.size() >= listeners;
        },
        START_PATIENCE);
    if (ports_.size() < listeners) {
        throw std::runtime_error("the server did not start listening: " + log_);
    }
}

ServeProcess::~ServeProcess() {
    // Only a server not yet collected is killed; the wait then collects it, so that no zombie
    // stays behind.
    if (!endStatus_) {
        kill(pid_, SIGKILL);
        waitForEnd(START_PATIENCE);
    }
    close(logPipe_);
}

int ServeProcess::port(const std::string& protocol) const {
    const auto found = ports_.find(protocol);
    // 0 stands for a protocol the log did not name.
    return found == ports_.end() ? 0 : found->second;
}

bool ServeProcess::readLogUntil(const std::function<bool(const std::string&)>& done,
                                std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The text already read is tried first, so a line that came during an earlier wait succeeds at
    // once. Timeout, end of the log and a failed read all end in one last check.
    while (!done(log_)) {
        pollfd readable{logPipe_, POLLIN, 0};
        const int left = millisecondsLeft(deadline);
        if (left == 0 || poll(&readable, 1, left) <= 0) {
            return done(log_);
        }
        std::array<char, 4096> bytes{};
        const ssize_t count = read(logPipe_, bytes.data(), bytes.size());
        if (count <= 0) {
            return done(log_);
        }
        log_.append(bytes.data(), static_cast<std::size_t>(count));
    }
    return true;
}

void ServeProcess::signal(int number) const {
    kill(pid_, number);
}

// A timeout of 0 makes a single check without sleeping: empty means still running. The result is
// the raw wait status, to be taken apart with WIFEXITED and its kin.
std::optional<int> ServeProcess::waitForEnd(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!endStatus_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            endStatus_ = status;
        } else if (Clock::now() >= deadline) {
            break;
        } else {
            // The test's own process waiting on a child, not the core.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return endStatus_;
}

int connectTo(int port, const char* fromAddress, int receiveBytes) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBytes > 0) {
        // Set before connecting, because the TCP window scale is settled in the handshake.
        setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
    }
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, fromAddress, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(socket);
        throw std::runtime_error("cannot connect to the server");
    }
    return socket;
}

std::string readUntilClosed(int socket, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string received;
    for (;;) {
        pollfd readable{socket, POLLIN, 0};
        const int left = millisecondsLeft(deadline);
        if (left == 0 || poll(&readable, 1, left) <= 0) {
            return received;
        }
        std::array<char, 16384> bytes{};
        const ssize_t count = read(socket, bytes.data(), bytes.size());
        // A close, a reset and a timeout all return what came so far; a caller that must tell them
        // apart has to measure the time.
        if (count <= 0) {
            return received;
        }
        received.append(bytes.data(), static_cast<std::size_t>(count));
    }
}

bool keepsShowing(int socket) {
    std::array<char, 65536> bytes{};
    pollfd readable{socket, POLLIN, 0};
    // Bytes already waiting prove nothing about now, so they are drained first and only what
    // arrives afterwards, within five seconds, counts.
    while (poll(&readable, 1, 0) == 1) {
        if (read(socket, bytes.data(), bytes.size()) <= 0) {
            return false;
        }
    }
    constexpr int SHOW_PATIENCE_MS = 5'000;
    return poll(&readable, 1, SHOW_PATIENCE_MS) == 1 &&
           read(socket, bytes.data(), bytes.size()) > 0;
}
