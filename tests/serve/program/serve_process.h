// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "support/program_process.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The built server run as its operator runs it, on ports the kernel chose: the ports are
// read from its log, which the test can read on as the server writes it.
class ServeProcess {
public:
    // arguments: the listeners (port 0) and any other options.
    explicit ServeProcess(const std::vector<std::string>& arguments, const ChildSetup& setup = {});
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The port it listens on for the protocol ("telnet", "http"); 0 when it does not.
    int port(const std::string& protocol) const;
    // Reads the log until done() holds or the time is up; returns done().
    bool readLogUntil(const std::function<bool(const std::string&)>& done,
                      std::chrono::milliseconds timeout);
    const std::string& log() const { return log_; }

    void signal(int number) const;
    // Waits for the server's end; its wait status, or nothing when it did not end in time.
    std::optional<int> waitForEnd(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int logPipe_ = -1;
    std::string log_;
    std::map<std::string, int> ports_;
    std::optional<int> endStatus_;
};

// A TCP connection to 127.0.0.1:port from the local address given (any of 127.0.0.0/8);
// with receiveBytes, its receive buffer that small, so that a client that stops reading
// soon stops the server's sending.
int connectTo(int port, const char* fromAddress = "127.0.0.1", int receiveBytes = 0);

// Everything the peer sends until it closes, or until the time is up.
std::string readUntilClosed(int socket, std::chrono::milliseconds timeout);

// Whether the show keeps coming on a connection the test reads only now and then: what
// waits is read, then more must come within a generous time.
bool keepsShowing(int socket);
