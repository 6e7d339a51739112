// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// Every sound of the program, live or written to a file: 48 kHz mono.
inline constexpr int SAMPLE_RATE_HZ = 48'000;
inline constexpr std::int64_t SAMPLES_PER_MS = SAMPLE_RATE_HZ / 1000;
static_assert(SAMPLES_PER_MS * 1000 == SAMPLE_RATE_HZ, "a millisecond must be whole samples");

// The first sample at or after schedule time scheduleMs of a stream that starts at 0 ms.
constexpr std::int64_t sampleAtMs(std::int64_t scheduleMs) {
    return scheduleMs * SAMPLES_PER_MS;
}
