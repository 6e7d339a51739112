// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_signals.h"

#include "hosts/common/ending_signals.h"
#include "hosts/common/thread_signals.h"
#include "hosts/terminal/terminal_modes.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

// The results of the signal calls here are not looked at: they fail only for a signal or
// a set that is not valid, and every one they are given is.

namespace {

// Handlers can reach nothing but static storage.
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;

// A crash by stack overflow has no stack left to run its handler on.
constexpr std::size_t ALTERNATE_STACK_BYTES = std::size_t{64} * 1024;
alignas(16) std::array<char, ALTERNATE_STACK_BYTES> alternateStack;

void noteSignal(int signal) {
    switch (signal) {
    case SIGINT:
        interrupted = 1;
        break;
    case SIGTSTP:
        suspendRequested = 1;
        break;
    case SIGCONT:
        continued = 1;
        break;
    case SIGWINCH:
        resized = 1;
        break;
    default:
        break;
    }
}

// Installed with SA_RESETHAND: the raise is held until the handler returns and then
// takes the default action.
void putBackAndEnd(int signal) {
    const int savedErrno = errno;
    restoreTerminalForSignal();
    errno = savedErrno;
    static_cast<void>(raise(signal));
}

bool take(volatile std::sig_atomic_t& flag) {
    const bool set = flag != 0;
    flag = 0;
    return set;
}

// Ctrl-C is noted and acted on by the host; every other ending signal ends the program.
std::vector<int> endingSignalsButCtrlC() {
    std::vector<int> signals = endingSignals();
    std::erase(signals, SIGINT);
    return signals;
}

sigset_t fatalHeldSet() {
    sigset_t set;
    static_cast<void>(sigemptyset(&set));
    for (const int signal : endingSignalsButCtrlC()) {
        if (!isFaultSignal(signal)) {
            static_cast<void>(sigaddset(&set, signal));
        }
    }
    return set;
}

} // namespace

TerminalSignals::TerminalSignals() {
    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    static_cast<void>(sigaltstack(&stack, &previousAlternateStack_));

    sigset_t noted;
    static_cast<void>(sigemptyset(&noted));
    for (const int signal : NOTED) {
        static_cast<void>(sigaddset(&noted, signal));
    }
    static_cast<void>(sigprocmask(SIG_BLOCK, &noted, &previousMask_));
    sleepMask_ = previousMask_;
    for (const int signal : NOTED) {
        static_cast<void>(sigdelset(&sleepMask_, signal));
    }

    struct sigaction noting {};
    noting.sa_handler = noteSignal;
    static_cast<void>(sigfillset(&noting.sa_mask));
    for (std::size_t index = 0; index < std::size(NOTED); ++index) {
        static_cast<void>(sigaction(NOTED[index], nullptr, &previousNoted_[index]));
        // A Ctrl-C the shell told the program to ignore stays ignored; the key is still
        // the console's Ctrl-Break.
        if (NOTED[index] == SIGINT && previousNoted_[index].sa_handler == SIG_IGN) {
            continue;
        }
        static_cast<void>(sigaction(NOTED[index], &noting, nullptr));
    }

    struct sigaction ending {};
    ending.sa_handler = putBackAndEnd;
    // glibc's SA_RESETHAND is an unsigned constant beyond int's range; sa_flags is an int.
    ending.sa_flags = static_cast<int>(SA_RESETHAND | SA_ONSTACK);
    static_cast<void>(sigfillset(&ending.sa_mask));
    for (const int signal : endingSignalsButCtrlC()) {
        struct sigaction previous {};
        static_cast<void>(sigaction(signal, nullptr, &previous));
        // Under nohup and the like a hang-up is ignored on purpose, and stays so.
        if (previous.sa_handler == SIG_IGN) {
            continue;
        }
        previousEnding_.emplace_back(signal, previous);
        static_cast<void>(sigaction(signal, &ending, nullptr));
    }
}

TerminalSignals::~TerminalSignals() {
    for (const auto& [signal, previous] : previousEnding_) {
        static_cast<void>(sigaction(signal, &previous, nullptr));
    }
    for (std::size_t index = 0; index < std::size(NOTED); ++index) {
        static_cast<void>(sigaction(NOTED[index], &previousNoted_[index], nullptr));
    }
    static_cast<void>(sigprocmask(SIG_SETMASK, &previousMask_, nullptr));
    static_cast<void>(sigaltstack(&previousAlternateStack_, nullptr));
}

bool TerminalSignals::takeInterrupt() {
    return take(interrupted);
}

bool TerminalSignals::takeSuspend() {
    return take(suspendRequested);
}

bool TerminalSignals::takeContinue() {
    return take(continued);
}

bool TerminalSignals::takeResize() {
    return take(resized);
}

void TerminalSignals::stopProcessGroup() {
    struct sigaction stopping {};
    stopping.sa_handler = SIG_DFL;
    struct sigaction noting {};
    static_cast<void>(sigaction(SIGTSTP, &stopping, &noting));
    // The whole group, as the terminal would: when the intro runs under make, make stops
    // too and the shell sees the job stopped.
    static_cast<void>(kill(0, SIGTSTP));
    sigset_t letThrough;
    static_cast<void>(sigemptyset(&letThrough));
    static_cast<void>(sigaddset(&letThrough, SIGTSTP));
    static_cast<void>(sigaddset(&letThrough, SIGCONT));
    sigset_t held;
    static_cast<void>(sigprocmask(SIG_UNBLOCK, &letThrough, &held));
    // Stopped here; SIGCONT's handler has run by the time the mask is back.
    static_cast<void>(sigprocmask(SIG_SETMASK, &held, nullptr));
    static_cast<void>(sigaction(SIGTSTP, &noting, nullptr));
    suspendRequested = 0;
    continued = 0;
}

FatalSignalHold::FatalSignalHold() {
    static const sigset_t held = fatalHeldSet();
    static_cast<void>(sigprocmask(SIG_BLOCK, &held, &previousMask_));
}

FatalSignalHold::~FatalSignalHold() {
    static_cast<void>(sigprocmask(SIG_SETMASK, &previousMask_, nullptr));
}

void endBySignal(int signal) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    static_cast<void>(sigaction(signal, &byDefault, nullptr));
    sigset_t only;
    static_cast<void>(sigemptyset(&only));
    static_cast<void>(sigaddset(&only, signal));
    static_cast<void>(sigprocmask(SIG_UNBLOCK, &only, nullptr));
    static_cast<void>(raise(signal));
    std::_Exit(128 + signal);
}
