// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <csignal>
#include <utility>
#include <vector>

// The signals that matter while the intro holds the terminal.
//
// Ctrl-C, Ctrl-Z, continuing after a stop and resizing are noted by their handlers and
// acted on by the host, which lets them through only while it sleeps (so a sleep cannot
// miss one). Every other signal whose default action ends the program (the real-time ones
// included) has a handler that does no more than put the terminal back and raise the
// signal again, so that the program still ends by it.
class TerminalSignals {
public:
    TerminalSignals();
    ~TerminalSignals();
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // The signal mask to sleep with.
    const sigset_t& sleepMask() const { return sleepMask_; }

    bool takeInterrupt();
    bool takeSuspend();
    bool takeContinue();
    bool takeResize();

    // Stops the process group as Ctrl-Z does in a shell; returns once it is continued.
    void stopProcessGroup();

private:
    static constexpr std::array NOTED = {SIGINT, SIGTSTP, SIGCONT, SIGWINCH};

    std::array<struct sigaction, std::size(NOTED)> previousNoted_{};
    std::vector<std::pair<int, struct sigaction>> previousEnding_;
    sigset_t previousMask_{};
    sigset_t sleepMask_{};
    stack_t previousAlternateStack_{};
};

// Holds the signals that end the program off for as long as it lives, so that no update
// of the terminal is cut off in the middle of an escape sequence. Faults cannot wait.
class FatalSignalHold {
public:
    FatalSignalHold();
    ~FatalSignalHold();
    FatalSignalHold(const FatalSignalHold&) = delete;
    FatalSignalHold& operator=(const FatalSignalHold&) = delete;

private:
    sigset_t previousMask_{};
};

// Ends the process by the signal, as its default action does, whatever its handler.
[[noreturn]] void endBySignal(int signal);
