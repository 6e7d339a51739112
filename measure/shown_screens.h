// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/headless/headless_host.h"

#include <cstdint>
#include <vector>

// A screen the program showed, with the schedule time it was shown at.
struct ShownScreen : ScreenState {
    std::int64_t atMs = 0;
};

inline std::vector<ShownScreen>& recordShows(HeadlessHost& host, std::vector<ShownScreen>& shows) {
    host.observeShows([&shows](std::int64_t atMs, const ScreenState& screen) {
        shows.push_back({screen, atMs});
    });
    return shows;
}
