// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <ctime>

// The monotonic clock in nanoseconds: the viewers' records and the server's CPU samples are
// both on it.
inline std::int64_t steadyNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000 + now.tv_nsec;
}
