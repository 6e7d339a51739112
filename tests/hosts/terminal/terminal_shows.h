// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/attribute.h"
#include "console/cp437.h"
#include "console/screen_state.h"
#include "console/vga_palette.h"
#include "hosts/terminal/color_sequences.h"
#include "hosts/terminal/emulated_terminal.h"
#include "hosts/terminal/terminal_size.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// What the terminal shows of a VGA colour: the emulator's palette holds the VGA's values.
inline ShownColor vga(int color) {
    const RgbColor& rgb = VGA_PALETTE[static_cast<std::size_t>(color)];
    return {rgb.red, rgb.green, rgb.blue};
}

// What the terminal shows of a VGA colour sent in the form given: 256-colour entries are
// painted in the emulator's own values.
inline ShownColor shownColor(const EmulatedTerminal& terminal, int color, ColorMode colors) {
    return colors == ColorMode::Palette256
               ? terminal.paletteColor(VGA_TO_256[static_cast<std::size_t>(color)])
               : vga(color);
}

// How many of the terminal's cells differ from the console's placed centred on it, blanks
// in the terminal's own background around it; the first few of them described.
struct ShownDifferences {
    int count = 0;
    std::vector<std::string> first;
};

inline ShownDifferences differencesFrom(const EmulatedTerminal& terminal, const ScreenState& frame,
                                        TerminalSize size,
                                        ColorMode colors = ColorMode::SixteenColors) {
    constexpr std::size_t DESCRIBED = 5;
    const int left = (size.columns - SCREEN_COLUMNS) / 2;
    const int top = (size.rows - SCREEN_ROWS) / 2;
    ShownDifferences differences;
    const auto differ = [&differences](std::string where) {
        if (differences.first.size() < DESCRIBED) {
            differences.first.push_back(std::move(where));
        }
        ++differences.count;
    };
    for (int row = 0; row < size.rows; ++row) {
        for (int column = 0; column < size.columns; ++column) {
            const int consoleColumn = column - left + 1;
            const int consoleRow = row - top + 1;
            if (consoleColumn < 1 || consoleColumn > SCREEN_COLUMNS || consoleRow < 1 ||
                consoleRow > SCREEN_ROWS) {
                const bool blank = terminal.characterAt(column, row) == U' ' &&
                                   terminal.backgroundAt(column, row) == TERMINAL_BACKGROUND;
                if (!blank) {
                    differ("terminal cell " + std::to_string(column) + "," + std::to_string(row) +
                           " outside");
                }
                continue;
            }
            const std::size_t offset = cellOffset(consoleColumn, consoleRow);
            const std::uint8_t attribute = frame.cells[offset + 1];
            const bool right =
                terminal.characterAt(column, row) == CP437_TO_UNICODE[frame.cells[offset]] &&
                terminal.foregroundAt(column, row) ==
                    shownColor(terminal, foregroundOf(attribute), colors) &&
                terminal.backgroundAt(column, row) ==
                    shownColor(terminal, backgroundOf(attribute), colors) &&
                terminal.blinkAt(column, row) == blinkOf(attribute);
            if (!right) {
                differ("cell " + std::to_string(consoleColumn) + "," + std::to_string(consoleRow));
            }
        }
    }
    return differences;
}

// Every cell of the console where it belongs on the terminal, blanks in the terminal's own
// background around it, and the cursor as the console has it.
inline void expectShows(const EmulatedTerminal& terminal, const ScreenState& frame,
                        TerminalSize size) {
    const int left = (size.columns - SCREEN_COLUMNS) / 2;
    const int top = (size.rows - SCREEN_ROWS) / 2;
    const ShownDifferences differences = differencesFrom(terminal, frame, size);
    for (const std::string& where : differences.first) {
        ADD_FAILURE() << where;
    }
    EXPECT_EQ(differences.count, 0);
    EXPECT_EQ(terminal.cursorVisible(), !frame.cursorHidden);
    if (!frame.cursorHidden) {
        EXPECT_EQ(terminal.cursorColumn(), left + frame.cursorColumn - 1);
        EXPECT_EQ(terminal.cursorRow(), top + frame.cursorRow - 1);
    }
}
