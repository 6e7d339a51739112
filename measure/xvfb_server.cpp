// SPDX-License-Identifier: GPL-2.0-or-later
#include "measure/xvfb_server.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts Xvfb as a child process and learns its display number through a pipe. The constructor
// forks, and the parent then collects digits until a newline, the end of the pipe or this timeout
// in a wait for the next one. The object owns the child from the fork until stop(), which the
// destructor also calls.
constexpr int START_TIMEOUT_MS = 10'000;

std::string failure(const char* call) {
    return std::string(call) + ": " + std::strerror(errno);
}

} // namespace

XvfbServer::XvfbServer(const std::string& geometry) {
    // Xvfb writes the display number it chose, and a newline, to the pipe given by
    // -displayfd once it takes connections.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw XvfbFailure(failure("pipe"));
    }
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int displayFd = dup(pipeFds[1]); // a copy without close-on-exec
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        const std::string fd = std::to_string(displayFd);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               geometry.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, a child that dies ends the pipe, and read() returns 0 at
    // once instead of leaving poll to time out.
    close(pipeFds[1]);
    if (pid_ < 0) {
        close(pipeFds[0]);
        throw XvfbFailure(failure("fork"));
    }
    std::string number;
    for (;;) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        if (poll(&readable, 1, START_TIMEOUT_MS) <= 0) {
            break;
        }
        char digit = 0;
        if (read(pipeFds[0], &digit, 1) != 1 || digit == '\n') {
            break;
        }
        number += digit;
    }
    close(pipeFds[0]);
    if (number.empty()) {
        // The destructor does not run when a constructor throws, so the child has to be ended and
        // reaped here.
        stop();
        throw XvfbFailure("Xvfb did not start (Debian's xvfb provides it)");
    }
    // The digits "99" give ":99".
    displayName_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    stop();
}

rusage XvfbServer::stop() {
    rusage usage{};
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        wait4(pid_, nullptr, 0, &usage);
        // Marks the child as reaped, so that a later call signals no other process that got the
        // same number; it returns zeroed usage.
        pid_ = -1;
    }
    return usage;
}
