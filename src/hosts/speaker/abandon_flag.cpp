// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/speaker/abandon_flag.h"

#include <cstdint>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

// Builds the flag on an eventfd counter: raising adds one, and since nothing here reads the
// counter back, the descriptor stays readable.
AbandonFlag::AbandonFlag() : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (descriptor_ < 0) {
        throw std::runtime_error("no eventfd for the speaker");
    }
}

AbandonFlag::~AbandonFlag() {
    close(descriptor_);
}

void AbandonFlag::raise() const {
    const std::uint64_t one = 1;
    // Ignored: the count can only overflow after 2^64 - 1 raises, and one is enough.
    static_cast<void>(write(descriptor_, &one, sizeof one));
}

bool abandonRaised(int descriptor) {
    // The zero timeout makes this a check that returns at once, and polling leaves the flag
    // raised.
    pollfd watched{descriptor, POLLIN, 0};
    return poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}
