// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// The frames of a fixed rate on a stream's clock of ticksPerSecond: frame k is due at
// k / fps seconds, and stands at the tick nearest to that, so that rounding to the ticks
// never adds up over a long run.
class FrameClock {
public:
    FrameClock(int fps, int ticksPerSecond) : fps_(fps), ticksPerSecond_(ticksPerSecond) {}

    std::int64_t ticksOf(std::int64_t frame) const {
        return (2 * frame * ticksPerSecond_ + fps_) / (2 * fps_);
    }
    // Whether a screen shown at atMs is on the screen at tick `ticks`.
    bool reached(std::int64_t atMs, std::int64_t ticks) const {
        return atMs * ticksPerSecond_ <= ticks * 1000;
    }

private:
    std::int64_t fps_;
    std::int64_t ticksPerSecond_;
};
