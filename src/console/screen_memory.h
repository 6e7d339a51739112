// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;
inline constexpr std::size_t BYTES_PER_CELL = 2;
inline constexpr std::size_t BYTES_PER_ROW = SCREEN_COLUMNS * BYTES_PER_CELL;
inline constexpr std::size_t SCREEN_BYTES = BYTES_PER_ROW * SCREEN_ROWS;
static_assert(BYTES_PER_ROW == 160 && SCREEN_BYTES == 4000);

// The text screen's cells in row-major order, two bytes a cell: the code page 437
// character, then its attribute.
using ScreenMemory = std::array<std::uint8_t, SCREEN_BYTES>;

// Byte offset of the cell at a 1-based column and row.
constexpr std::size_t cellOffset(int column, int row) {
    return static_cast<std::size_t>(row - 1) * BYTES_PER_ROW +
           static_cast<std::size_t>(column - 1) * BYTES_PER_CELL;
}
