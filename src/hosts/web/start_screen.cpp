// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/start_screen.h"

#include "console/attribute.h"

#include <string_view>

namespace {

// Halves the free columns, an odd one falling to the right: 29 characters on 80 columns start at
// (80 - 29) / 2 + 1 = 26. The text must fit the row, as nothing here clips it.
void writeCentred(ScreenMemory& memory, int row, std::string_view text, std::uint8_t attribute) {
    const int column = (SCREEN_COLUMNS - static_cast<int>(text.size())) / 2 + 1;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const std::size_t offset = cellOffset(column + static_cast<int>(index), row);
        memory[offset] = static_cast<std::uint8_t>(text[index]);
        memory[offset + 1] = attribute;
    }
}

} // namespace

ScreenState startScreen() {
    ScreenState screen;
    // A cell is a character byte followed by its attribute, so each step blanks both.
    for (std::size_t offset = 0; offset < SCREEN_BYTES; offset += BYTES_PER_CELL) {
        screen.cells[offset] = ' ';
        screen.cells[offset + 1] = makeAttribute(7, 0);
    }
    writeCentred(screen.cells, 13, START_PROMPT, makeAttribute(15, 0));
    screen.cursorHidden = true;
    return screen;
}
