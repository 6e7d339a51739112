// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <csignal>

// Whether the signal reports a fault of the thread that raised it (a bad address, an
// illegal instruction, abort()): those can only be taken where they happen.
bool isFaultSignal(int signal);

// While it lives, the calling thread holds every signal but the faults blocked, so that
// the threads it starts meanwhile (SDL's audio and video threads, and those of the
// libraries under them) start with them blocked and never take one: a signal sent to the
// process reaches the thread that waits for it.
class SignalsBlockedForNewThreads {
public:
    SignalsBlockedForNewThreads();
    ~SignalsBlockedForNewThreads();
    SignalsBlockedForNewThreads(const SignalsBlockedForNewThreads&) = delete;
    SignalsBlockedForNewThreads& operator=(const SignalsBlockedForNewThreads&) = delete;

private:
    sigset_t previousMask_{};
};
