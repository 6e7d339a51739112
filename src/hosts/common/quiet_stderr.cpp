// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/quiet_stderr.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Ignored results: quieting standard error is a courtesy to the user; where a descriptor
// cannot be had or moved, the library's notes show, and nothing else changes.
QuietStderr::QuietStderr() {
    std::fflush(stderr);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && nowhere >= 0) {
        static_cast<void>(dup2(nowhere, STDERR_FILENO));
    }
    if (nowhere >= 0) {
        static_cast<void>(close(nowhere));
    }
}

QuietStderr::~QuietStderr() {
    if (saved_ >= 0) {
        std::fflush(stderr);
        static_cast<void>(dup2(saved_, STDERR_FILENO));
        static_cast<void>(close(saved_));
    }
}
