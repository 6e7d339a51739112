// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_memory.h"

#include <cstdint>

// The console's screen at one moment, as a host shows it, the capture tool dumps it and
// the tests record it: the cells, where the cursor stands, whether it shows, and TextAttr.
struct ScreenState {
    ScreenMemory cells{};
    int cursorColumn = 1; // 1-based
    int cursorRow = 1;
    bool cursorHidden = false;
    std::uint8_t textAttr = 0;

    std::uint8_t characterAt(int column, int row) const { return cells[cellOffset(column, row)]; }
    std::uint8_t attributeAt(int column, int row) const {
        return cells[cellOffset(column, row) + 1];
    }

    friend bool operator==(const ScreenState&, const ScreenState&) = default;
};
