// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_memory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The farthest a run of a row is looked at as moved by the frame writer: the scroller moves
// its row by one cell a frame, and a few more cover a frame that came late.
inline constexpr int ROW_SHIFT_CELLS_MAX = 4;

// One row of the console's memory, two bytes a cell, column 1 first.
using RowCells = std::span<const std::uint8_t, BYTES_PER_ROW>;

// The cells first..last of a row (console columns) moved left by `cells`, or right by
// -`cells`, as delete-character at one end of the run and insert-character at the other
// move them; the cells at the end they moved away from are blanked.
struct RowShift {
    int first;
    int last;
    int cells;

    friend bool operator==(const RowShift&, const RowShift&) = default;
};

// For each column of a row, column 1 first, whether the terminal must be sent its cell.
using StaleCells = std::array<bool, SCREEN_COLUMNS>;

inline RowCells rowCells(const ScreenMemory& memory, int row) {
    return RowCells(memory.data() + cellOffset(1, row), BYTES_PER_ROW);
}

// The cells whose wanted character or attribute differs from the one shown, after the
// shift where there is one. A cell that the shift has just blanked is not known (terminals
// fill it with the current background or their own), so it is stale too.
StaleCells staleCells(RowCells shown, RowCells wanted, const std::optional<RowShift>& shift);
// The shift of the run from the first to the last cell that differ, by up to cellsMax
// cells either way, after which the fewest cells differ; nothing when no shift leaves
// fewer than none does.
std::optional<RowShift> bestRowShift(RowCells shown, RowCells wanted, int cellsMax);
