// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

// Turns SIGTERM and SIGINT into reads on a descriptor that a fiber can wait for. Blocking comes
// before signalfd, because an unblocked signal would still take its default action and end the
// process.
StopSignals::StopSignals() {
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    if (sigprocmask(SIG_BLOCK, &stopping, nullptr) < 0) {
        throw std::system_error(errno, std::generic_category(), "blocking SIGTERM and SIGINT");
    }
    descriptor_ = signalfd(-1, &stopping, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor_ < 0) {
        throw std::system_error(errno, std::generic_category(), "reading signals");
    }
    std::signal(SIGPIPE, SIG_IGN);
}

StopSignals::~StopSignals() {
    close(descriptor_);
}

bool StopSignals::awaitSignal(EventLoop& loop) const {
    while (!loop.stopping()) {
        signalfd_siginfo signal{};
        // The descriptor is non-blocking, so with no signal pending the read fails at once and the
        // fiber waits in the loop.
        if (read(descriptor_, &signal, sizeof signal) == static_cast<ssize_t>(sizeof signal)) {
            return true;
        }
        loop.waitDescriptor(descriptor_, Interest::Read, std::nullopt);
    }
    return false;
}
