// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// The program's own streams, live through SDL or written to a file: 48 kHz mono. A stream
// whose rate the platform chooses (a browser's 44.1 or 48 kHz) carries its rate along.
inline constexpr int SAMPLE_RATE_HZ = 48'000;
inline constexpr std::int64_t SAMPLES_PER_MS = SAMPLE_RATE_HZ / 1000;
static_assert(SAMPLES_PER_MS * 1000 == SAMPLE_RATE_HZ, "a millisecond must be whole samples");

// The first sample at or after schedule time scheduleMs of a stream that starts at 0 ms.
constexpr std::int64_t sampleAtMs(std::int64_t scheduleMs) {
    return scheduleMs * SAMPLES_PER_MS;
}

// The same at any rate (scheduleMs >= 0): at 44.1 kHz a millisecond is not whole samples.
constexpr std::int64_t sampleAtMs(std::int64_t scheduleMs, int sampleRateHz) {
    return (scheduleMs * sampleRateHz + 999) / 1000;
}
static_assert(sampleAtMs(7, SAMPLE_RATE_HZ) == sampleAtMs(7) && sampleAtMs(1, 44'100) == 45);
