// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

class TextConsole;

// Blanks rows 1..24 of one column, top to bottom, in the current TextAttr. Row 25 is left
// alone; the cursor ends one column right of row 24 (column 80 wraps to column 1 of row 25).
void clearColumn(TextConsole& console, std::uint8_t column);
// Blanks the screen inside the edge wipe ring by ring, clockwise from the outside in, with
// 20 ms after every ring. Leaves every cell but column 80 of row 25 blank and the cursor on
// column 39 of row 12.
void spiralFill(TextConsole& console);
