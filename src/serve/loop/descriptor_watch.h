// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/loop/event_loop.h"

struct LoopFiber;

// One descriptor as the loop watches it: what epoll last said of it, and the fiber that
// waits on it, if one does.
struct DescriptorWatch {
    Readiness ready;
    Interest interest = Interest::Read;
    LoopFiber* waiter = nullptr;
};

// Whether what is ready is what a fiber waits for: a hang-up meets every interest, so that
// the next read or write learns of it.
inline bool meets(const Readiness& ready, Interest interest) {
    const bool wantsRead =
        (static_cast<unsigned>(interest) & static_cast<unsigned>(Interest::Read)) != 0;
    const bool wantsWrite =
        (static_cast<unsigned>(interest) & static_cast<unsigned>(Interest::Write)) != 0;
    return ready.hungUp || (wantsRead && ready.readable) || (wantsWrite && ready.writable);
}
