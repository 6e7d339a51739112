// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_state.h"

#include <optional>

// A rectangle of cells, 1-based and inclusive.
struct CellArea {
    int firstColumn;
    int firstRow;
    int lastColumn;
    int lastRow;

    friend bool operator==(const CellArea&, const CellArea&) = default;
};
inline constexpr CellArea WHOLE_SCREEN{1, 1, SCREEN_COLUMNS, SCREEN_ROWS};

// The smallest rectangle that holds every cell whose picture differs between the two
// screens: a cell whose character or attribute changed, and the cells a cursor that
// moved, appeared or went left and came to. Nothing when they look the same.
std::optional<CellArea> changedArea(const ScreenState& before, const ScreenState& after);
