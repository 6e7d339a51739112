// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <vector>

// Where the server listens, as connect() takes it.
struct ServerAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};

// "HOST:PORT" (a name or an address; [ADDR]:PORT for IPv6); empty when it names nothing.
std::vector<ServerAddress> resolveServer(const std::string& hostAndPort);
// A loopback port nothing listens on now; 0 when none can be had.
int freeLoopbackPort();

// Starts the server program with the arguments given, its output thrown away, and waits
// until it accepts connections at each of the addresses (up to ten seconds). Returns its
// process, or -1 when it exited or did not come up; the message says why.
pid_t startServer(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<ServerAddress>& at, std::string& message);
// SIGTERM, then SIGKILL after five seconds; its exit status as waitpid gives it.
int stopServer(pid_t server);
