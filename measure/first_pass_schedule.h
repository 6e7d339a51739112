// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "measure/shown_screens.h"

#include <cstdint>
#include <optional>

// Where the intro's schedule puts its first scroller pass, found by running it on the
// headless host in virtual time. The tests check the real front ends and the schedule's
// own rules against these times, and the benchmarks press their key from them.
inline constexpr std::int64_t FRAME_MS = 80;
inline constexpr int FRAMES_PER_PASS = 287;

// The main show's first scroller frame in a run without a key, with the picture given or
// the one chosen at random: the first screen with the title line on row 2 and the
// message's T on column 79 of row 24. The frame's tune step starts as it is shown.
ShownScreen firstScrollerFrame(std::optional<int> picture = std::nullopt);
// The schedule time of the first scroller frame.
std::int64_t firstScrollerFrameMs();
// The middle of the first pass's last frame: a key pressed then makes that frame the last.
std::int64_t keyInLastFrameOfFirstPassMs(std::int64_t firstFrameMs);
// The schedule time at which the intro ends with a key pressed at keyMs.
std::int64_t endWithKeyMs(std::int64_t keyMs);
