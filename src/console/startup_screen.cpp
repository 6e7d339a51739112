// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/startup_screen.h"

#include "console/attribute.h"

// Fills the cells with blanks in colour 7 on 0 and puts the cursor at the bottom left; the other
// fields keep their defaults.
ScreenState blankGreyScreen() {
    ScreenState startup;
    for (std::size_t offset = 0; offset < SCREEN_BYTES; offset += BYTES_PER_CELL) {
        startup.cells[offset] = ' ';
        startup.cells[offset + 1] = makeAttribute(7, 0);
    }
    startup.cursorColumn = 1;
    startup.cursorRow = SCREEN_ROWS;
    return startup;
}
