// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "run_length.h"

#include <chrono>
#include <cstdint>
#include <string>

// A line on standard error that tells how far a long encode has come: the run's time
// encoded, of the time it is to last (or of the bound it is running to, where that is not
// known), and the speed against real time. Standard error that is not a terminal gets
// nothing.
class ProgressBar {
public:
    explicit ProgressBar(RunLength length);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws at most ten times a second.
    void update(std::int64_t doneMs);
    // Takes the line away.
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    bool shown_;
    RunLength length_;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
    bool drawn_ = false;
};

// The line's text, before it is cut to the terminal's width: the bar, the seconds encoded of
// the run's, and the speed.
std::string progressLine(std::int64_t doneMs, const RunLength& length, double wallSeconds);
