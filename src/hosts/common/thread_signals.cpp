// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/thread_signals.h"

#include <pthread.h>

// Keeps all but the fault signals blocked in the calling thread while the object lives. The
// constructor saves the mask it found and the destructor puts it back, so both have to run on the
// same thread.
bool isFaultSignal(int signal) {
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGTRAP:
    case SIGSYS:
    case SIGABRT:
        return true;
    default:
        return false;
    }
}

SignalsBlockedForNewThreads::SignalsBlockedForNewThreads() {
    sigset_t blocked;
    static_cast<void>(sigfillset(&blocked));
    for (int signal = 1; signal < NSIG; ++signal) {
        if (isFaultSignal(signal)) {
            static_cast<void>(sigdelset(&blocked, signal));
        }
    }
    static_cast<void>(pthread_sigmask(SIG_BLOCK, &blocked, &previousMask_));
}

SignalsBlockedForNewThreads::~SignalsBlockedForNewThreads() {
    static_cast<void>(pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr));
}
