// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// How long a run is to last, as far as it is known before it starts.
struct RunLength {
    std::int64_t ms;
    // Otherwise ms is the bound the run is running to, and it lasts that long or longer: a
    // key or Ctrl-Break ends the show some time after it comes.
    bool exact;
};
