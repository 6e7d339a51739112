// SPDX-License-Identifier: GPL-2.0-or-later
#include "quiet_stderr.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Sends standard error to /dev/null for the object's lifetime, keeping a duplicate of the original
// descriptor to restore.
QuietStderr::QuietStderr() {
    std::fflush(stderr);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && nowhere >= 0) {
        dup2(nowhere, STDERR_FILENO);
    }
    if (nowhere >= 0) {
        close(nowhere);
    }
}

QuietStderr::~QuietStderr() {
    if (saved_ >= 0) {
        // Flushed before the switch back, or text buffered meanwhile would reach the restored
        // descriptor.
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
}
