// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

inline constexpr std::int64_t NS_PER_MS = 1'000'000;
inline constexpr std::int64_t NS_PER_S = 1'000'000'000;

// Nanoseconds on the steady clock, the one the schedule and the speaker are laid on.
inline std::int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Nanoseconds, a span or a point on the steady clock, as the system's calls take them.
inline timespec timespecOfNs(std::int64_t ns) {
    return {static_cast<std::time_t>(ns / NS_PER_S), static_cast<long>(ns % NS_PER_S)};
}
