// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/server_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A refused connect() and a socket() that failed both come out as false, since connect() on -1
// fails too. A probe that succeeds is closed at once, so the server sees it as a client that
// leaves without a word.
bool accepts(const ServerAddress& at) {
    const int probe = socket(at.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        connect(probe, reinterpret_cast<const sockaddr*>(&at.address), at.length) == 0;
    close(probe);
    return connected;
}

// Runs in the forked child only: either execv() replaces the process or _exit() ends it, so
// control never gets back into startServer().
[[noreturn]] void execServer(const std::string& program,
                             const std::vector<std::string>& arguments) {
    // Close-on-exec holds for this descriptor alone: the copies dup2() makes do not inherit the
    // flag, so the server keeps all three standard streams.
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    dup2(nothing, STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // _exit() skips the exit handlers and buffered output copied from the parent. The 127 reaches
    // the parent as the exit status in startServer()'s message.
    _exit(127);
}

} // namespace

std::vector<ServerAddress> resolveServer(const std::string& hostAndPort) {
    // The last colon splits off the port, so an IPv6 address keeps its own: "[::1]:4000" gives
    // "[::1]" and "4000", and the brackets then come off to leave "::1".
    const std::size_t colon = hostAndPort.rfind(':');
    if (colon == std::string::npos || colon + 1 == hostAndPort.size()) {
        return {};
    }
    std::string host = hostAndPort.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    addrinfo hints{};
    // Without a socket type getaddrinfo() may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), hostAndPort.c_str() + colon + 1, &hints, &found) != 0) {
        return {};
    }
    std::vector<ServerAddress> addresses;
    for (const addrinfo* each = found; each != nullptr; each = each->ai_next) {
        ServerAddress address;
        // Copied because freeaddrinfo() below releases the whole list; sockaddr_storage has room
        // for an address of any family.
        std::memcpy(&address.address, each->ai_addr, each->ai_addrlen);
        address.length = each->ai_addrlen;
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses;
}

// The port is left at zero in the bind, which makes the kernel pick a free one, and getsockname()
// reads it back. The socket is closed before returning so that the server can bind the port
// itself.
int freeLoopbackPort() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound =
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(listener);
    return bound ? ntohs(address.sin_port) : 0;
}

pid_t startServer(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<ServerAddress>& at, std::string& message) {
    const pid_t server = fork();
    if (server == 0) {
        execServer(program, arguments);
    }
    if (server < 0) {
        message = std::string("cannot start the server: ") + std::strerror(errno);
        return -1;
    }
    constexpr auto POLL = std::chrono::milliseconds(20);
    // 500 tries with 20 ms between them make the ten seconds, apart from the time the probes take.
    for (int tries = 0; tries < 500; ++tries) {
        int status = 0;
        // Asked before the probe, so a server that has exited is reported even if something else
        // answers at its address. This call also reaps the child, so there is nothing left to
        // stop.
        if (waitpid(server, &status, WNOHANG) == server) {
            message = program + " exited with status " + std::to_string(WEXITSTATUS(status)) +
                      " before it accepted a connection";
            return -1;
        }
        // Stops at the first address that refuses, and the next try starts again from the first
        // one. With no addresses this holds at once.
        if (std::all_of(at.begin(), at.end(), accepts)) {
            return server;
        }
        std::this_thread::sleep_for(POLL);
    }
    stopServer(server);
    message = program + " did not accept a connection within ten seconds";
    return -1;
}

int stopServer(pid_t server) {
    kill(server, SIGTERM);
    int status = 0;
    // 250 tries of 20 ms are the five seconds the server has to end by itself.
    for (int tries = 0; tries < 250; ++tries) {
        if (waitpid(server, &status, WNOHANG) == server) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(server, SIGKILL);
    // This wait can block because SIGKILL cannot be caught or ignored; it also reaps the child.
    waitpid(server, &status, 0);
    return status;
}
