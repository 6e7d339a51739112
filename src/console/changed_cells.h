// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_memory.h"
#include "console/screen_state.h"

#include <algorithm>

// Which cells of the screen changed between two moments, for every front end that draws
// only what changed: the window, the page, the terminal and the video.

// Whether the cell holds another character or attribute.
constexpr bool cellChanged(const ScreenMemory& before, const ScreenMemory& after, int column,
                           int row) {
    const std::size_t offset = cellOffset(column, row);
    return before[offset] != after[offset] || before[offset + 1] != after[offset + 1];
}

constexpr bool cursorShowsOn(const ScreenState& screen, int column, int row) {
    return !screen.cursorHidden && screen.cursorColumn == column && screen.cursorRow == row;
}

// Whether a viewer sees the cell differently: another character or attribute, or the
// cursor come to it or gone from it. TextAttr is not seen, nor where a hidden cursor stands.
constexpr bool cellLooksDifferent(const ScreenState& before, const ScreenState& after, int column,
                                  int row) {
    return cellChanged(before.cells, after.cells, column, row) ||
           cursorShowsOn(before, column, row) != cursorShowsOn(after, column, row);
}

// Calls onRun(row, firstColumn, lastColumn) for each run of neighbouring cells along a row
// that look different, row by row from the top and from the left; rows whose cells and
// cursor are the same are passed over by one comparison.
template <typename OnRun>
constexpr void forEachChangedRun(const ScreenState& before, const ScreenState& after,
                                 OnRun&& onRun) {
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        const auto rowStart = static_cast<std::ptrdiff_t>(cellOffset(1, row));
        const auto rowEnd = static_cast<std::ptrdiff_t>(cellOffset(1, row + 1));
        const bool cursorRow = (!before.cursorHidden && before.cursorRow == row) ||
                               (!after.cursorHidden && after.cursorRow == row);
        if (!cursorRow && std::equal(before.cells.begin() + rowStart, before.cells.begin() + rowEnd,
                                     after.cells.begin() + rowStart)) {
            continue;
        }
        int runStart = 0; // the first column of a run; 0 outside one
        for (int column = 1; column <= SCREEN_COLUMNS + 1; ++column) {
            if (column <= SCREEN_COLUMNS && cellLooksDifferent(before, after, column, row)) {
                runStart = runStart == 0 ? column : runStart;
            } else if (runStart != 0) {
                onRun(row, runStart, column - 1);
                runStart = 0;
            }
        }
    }
}

// Whether a viewer could tell the two screens apart.
constexpr bool looksTheSame(const ScreenState& a, const ScreenState& b) {
    bool same = true;
    forEachChangedRun(a, b, [&same](int, int, int) { same = false; });
    return same;
}
