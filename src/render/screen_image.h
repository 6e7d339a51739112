// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_memory.h"
#include "console/screen_state.h"
#include "console/vga_palette.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The VGA's 80 x 25 text mode: cells of 9 x 16 pixels, 720 x 400 in all.
inline constexpr int CELL_WIDTH_PX = 9;
inline constexpr int CELL_HEIGHT_PX = 16;
inline constexpr int SCREEN_WIDTH_PX = SCREEN_COLUMNS * CELL_WIDTH_PX;
inline constexpr int SCREEN_HEIGHT_PX = SCREEN_ROWS * CELL_HEIGHT_PX;
static_assert(SCREEN_WIDTH_PX == 720 && SCREEN_HEIGHT_PX == 400);

// Three bytes a pixel, red, green, blue, row after row from the top left.
struct RgbImage {
    int widthPx = 0;
    int heightPx = 0;
    std::vector<std::uint8_t> rgb;

    RgbColor at(int xPx, int yPx) const {
        const std::size_t offset =
            (static_cast<std::size_t>(yPx) * static_cast<std::size_t>(widthPx) +
             static_cast<std::size_t>(xPx)) *
            3;
        return {rgb[offset], rgb[offset + 1], rgb[offset + 2]};
    }
};

// Where the text cursor shows, 1-based.
struct CursorCell {
    int column;
    int row;
};

// A cell's pixels on one of its scan lines, across its nine columns with bit 8 the
// leftmost: the glyph's, or the cursor's underline where it shows.
unsigned cellLinePixels(std::uint8_t character, int scanLine, bool cursorHere);

// The screen as the VGA shows it: each cell's glyph in its foreground over its background,
// a blinking cell in its visible phase, and the cursor, when it shows, as the underline of
// scan lines 13 and 14 in the foreground of the cell it is on.
RgbImage renderScreen(const ScreenMemory& memory, std::optional<CursorCell> visibleCursor);
// The same for a shown screen, with its cursor unless it is hidden.
RgbImage renderScreen(const ScreenState& screen);
// Draws rows firstRow..lastRow (1-based) of a shown screen into an image of the whole screen
// as renderScreen draws them, and leaves the other rows as they were: for a host that puts
// only what changed on view.
void renderRows(const ScreenState& screen, int firstRow, int lastRow, RgbImage& image);
