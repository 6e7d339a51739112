// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/attribute.h"
#include "console/cp437.h"
#include "console/screen_state.h"
#include "console/vga_palette.h"
#include "hosts/terminal/emulated_terminal.h"
#include "hosts/terminal/terminal_size.h"

#include <gtest/gtest.h>

// What the terminal shows of a VGA colour: the emulator's palette holds the VGA's values.
inline ShownColor vga(int color) {
    const RgbColor& rgb = VGA_PALETTE[static_cast<std::size_t>(color)];
    return {rgb.red, rgb.green, rgb.blue};
}

// Every cell of the console where it belongs on the terminal, blanks in the terminal's own
// background around it, and the cursor as the console has it.
inline void expectShows(const EmulatedTerminal& terminal, const ScreenState& frame,
                        TerminalSize size) {
    const int left = (size.columns - SCREEN_COLUMNS) / 2;
    const int top = (size.rows - SCREEN_ROWS) / 2;
    int wrong = 0;
    for (int row = 0; row < size.rows; ++row) {
        for (int column = 0; column < size.columns; ++column) {
            const int consoleColumn = column - left + 1;
            const int consoleRow = row - top + 1;
            if (consoleColumn < 1 || consoleColumn > SCREEN_COLUMNS || consoleRow < 1 ||
                consoleRow > SCREEN_ROWS) {
                const bool blank = terminal.characterAt(column, row) == U' ' &&
                                   terminal.backgroundAt(column, row) == TERMINAL_BACKGROUND;
                if (!blank && wrong++ < 5) {
                    ADD_FAILURE() << "terminal cell " << column << "," << row << " outside";
                }
                continue;
            }
            const std::size_t offset = cellOffset(consoleColumn, consoleRow);
            const std::uint8_t attribute = frame.cells[offset + 1];
            const bool right =
                terminal.characterAt(column, row) == CP437_TO_UNICODE[frame.cells[offset]] &&
                terminal.foregroundAt(column, row) == vga(foregroundOf(attribute)) &&
                terminal.backgroundAt(column, row) == vga(backgroundOf(attribute)) &&
                terminal.blinkAt(column, row) == blinkOf(attribute);
            if (!right && wrong++ < 5) {
                ADD_FAILURE() << "cell " << consoleColumn << "," << consoleRow;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(terminal.cursorVisible(), !frame.cursorHidden);
    if (!frame.cursorHidden) {
        EXPECT_EQ(terminal.cursorColumn(), left + frame.cursorColumn - 1);
        EXPECT_EQ(terminal.cursorRow(), top + frame.cursorRow - 1);
    }
}
