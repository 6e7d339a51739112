// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// Where the intro's schedule puts its first scroller pass, found by running it on the
// headless host in virtual time. The benchmarks press their key from these times and
// measure the real front ends against them.
inline constexpr std::int64_t FRAME_MS = 80;
inline constexpr int FRAMES_PER_PASS = 287;

// The schedule time of the first scroller frame.
std::int64_t firstScrollerFrameMs();
// The middle of the first pass's last frame: a key pressed then makes that frame the last.
std::int64_t keyInLastFrameOfFirstPassMs(std::int64_t firstFrameMs);
// The schedule time at which the intro ends with a key pressed at keyMs.
std::int64_t endWithKeyMs(std::int64_t keyMs);
