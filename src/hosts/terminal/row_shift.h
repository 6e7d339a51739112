// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_memory.h"

#include <array>
#include <cstdint>
#include <optional>

// The farthest a run of a row is looked at as moved by the frame writer: the scroller moves
// its row by one cell a frame, and a few more cover a frame that came late.
inline constexpr int ROW_SHIFT_CELLS_MAX = 4;

struct ShownCell {
    std::uint8_t character;
    std::uint8_t attribute;

    friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

// One row of the console as the terminal shows it, column 1 first. A cell that a shift has
// just blanked is not known: terminals fill it with the current background or their own.
using ShownRow = std::array<std::optional<ShownCell>, SCREEN_COLUMNS>;

// The cells first..last of a row (console columns) moved left by `cells`, or right by
// -`cells`, as delete-character at one end of the run and insert-character at the other
// move them; the cells at the end they moved away from are blanked.
struct RowShift {
    int first;
    int last;
    int cells;

    friend bool operator==(const RowShift&, const RowShift&) = default;
};

ShownRow shownRow(const ScreenMemory& memory, int row);
ShownRow shifted(const ShownRow& shown, const RowShift& shift);
// The shift of the run from the first to the last cell that differ, by up to cellsMax
// cells either way, after which the fewest cells differ; nothing when no shift leaves
// fewer than none does.
std::optional<RowShift> bestRowShift(const ShownRow& shown, const ShownRow& wanted, int cellsMax);
