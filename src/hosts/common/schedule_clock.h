// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// Maps the program's schedule (milliseconds of delay since its start) onto a monotonic
// clock in nanoseconds. Each deadline is the schedule time's own point on the clock, so
// the time the terminal takes to draw does not add up over a run. When the program falls
// well behind (it was stopped, or the machine was busy), the schedule starts again from
// the present instead of rushing through the delays it missed.
class ScheduleClock {
public:
    // Later than this is a stall, not the ordinary lateness of waking up.
    static constexpr std::int64_t STALL_NS = 100'000'000;

    // Schedule time 0 is startNs.
    explicit ScheduleClock(std::int64_t startNs) : originNs_(startNs) {}

    // The clock time at which the schedule reaches scheduleMs; after a stall that is nowNs.
    std::int64_t deadlineNs(std::int64_t scheduleMs, std::int64_t nowNs);
    // The schedule time that the clock time nowNs stands for.
    std::int64_t scheduleMsAt(std::int64_t nowNs) const;
    // The clock time of schedule time 0; it moves when the schedule starts again.
    std::int64_t originNs() const { return originNs_; }

private:
    std::int64_t originNs_;
};
