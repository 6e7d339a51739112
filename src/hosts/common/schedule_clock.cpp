// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/schedule_clock.h"

#include "hosts/common/monotonic_clock.h"

// Converts between schedule and clock time through one origin. A deadline missed by more than 100
// ms moves the origin, and every later deadline with it.
std::int64_t ScheduleClock::deadlineNs(std::int64_t scheduleMs, std::int64_t nowNs) {
    const std::int64_t deadline = originNs_ + scheduleMs * NS_PER_MS;
    if (nowNs - deadline > STALL_NS) {
        originNs_ = nowNs - scheduleMs * NS_PER_MS;
        return nowNs;
    }
    return deadline;
}

std::int64_t ScheduleClock::scheduleMsAt(std::int64_t nowNs) const {
    return (nowNs - originNs_) / NS_PER_MS;
}
