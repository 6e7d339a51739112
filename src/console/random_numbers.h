// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// A 32-bit linear congruential generator; the constants are Knuth's and Lewis's.
class RandomNumbers {
public:
    void seed(std::uint32_t value) { state_ = value; }
    // Uniform in 0..n - 1, taken from the high bits, which are the well-mixed ones.
    std::uint16_t below(std::uint16_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<std::uint16_t>((static_cast<std::uint64_t>(state_) * n) >> 32);
    }

private:
    std::uint32_t state_ = 0;
};
