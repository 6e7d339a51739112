// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/headless/headless_host.h"

#include <cstdint>
#include <vector>

// Every screen the program showed, with the schedule time it was shown at.
struct ShownScreen {
    std::int64_t atMs;
    ScreenMemory memory;
    int cursorColumn;
    int cursorRow;
    bool cursorHidden;
    std::uint8_t textAttr;

    std::uint8_t characterAt(int column, int row) const { return memory[cellOffset(column, row)]; }
    std::uint8_t attributeAt(int column, int row) const {
        return memory[cellOffset(column, row) + 1];
    }
};

// The observer keeps a reference to the vector, so it must outlive every show of this host. Attach
// it before the console draws, or earlier screens go unrecorded.
inline std::vector<ShownScreen>& recordShows(HeadlessHost& host, std::vector<ShownScreen>& shows) {
    host.observeShows([&shows](std::int64_t atMs, const ScreenView& screen) {
        // Each record holds its own ScreenMemory, so screens can be compared after later drawing.
        shows.push_back({atMs, screen.memory, screen.cursorColumn, screen.cursorRow,
                         screen.cursorHidden, screen.textAttr});
    });
    return shows;
}
