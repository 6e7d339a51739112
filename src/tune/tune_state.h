// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// Where the background tune stands: the bar that is playing and the step that the next
// tick plays.
struct TuneState {
    std::int16_t bar = 1;  // 1..4
    std::int16_t step = 1; // 1..24
};
