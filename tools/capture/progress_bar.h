// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// A line on standard error that tells how far a long encode has come: the run's time
// encoded, of the time it is to last where that is known, and the speed against real
// time. Standard error that is not a terminal gets nothing.
class ProgressBar {
public:
    // totalMs: the run's expected length, when it is known.
    explicit ProgressBar(std::optional<std::int64_t> totalMs);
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
    std::optional<std::int64_t> totalMs_;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
    bool drawn_ = false;
};
