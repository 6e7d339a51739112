// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/viewer/viewer_terminal.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of terminal type names through viewerTerminalFor and checks the charset, colours
// and shift limit that come back for each. Letter case makes no difference, but a near miss does:
// ansix and xtermish end up like the empty name, with UTF-8, sixteen colours and no shifts.
TEST(ViewerTerminal, BbsClientsGetCodePage437AndAnsiSysColoursOthersUtf8AndRowMoves) {
    const struct {
        const char* type;
        const char* charset; // "" for UTF-8
        ColorMode colors;
        // Colours and shifts are settled separately: ansi-256color gets Palette256 yet 0 here,
        // while XTERM-256COLOR gets the same colours and 4.
        int shiftCellsMax;
    } cases[] = {
        {"ANSI", "CP437", ColorMode::AnsiSysColors, 0},
        {"ansi", "CP437", ColorMode::AnsiSysColors, 0},
        {"ANSI-BBS", "CP437", ColorMode::AnsiSysColors, 0},
        {"SyncTERM", "CP437", ColorMode::AnsiSysColors, 0},
        {"PCANSI", "CP437", ColorMode::AnsiSysColors, 0},
        {"avatar", "CP437", ColorMode::AnsiSysColors, 0},
        {"VT100", "", ColorMode::SixteenColors, 0},
        {"vt220", "", ColorMode::SixteenColors, 0},
        {"xterm", "", ColorMode::SixteenColors, 4},
        {"XTERM-256COLOR", "", ColorMode::Palette256, 4},
        {"tmux-256color", "", ColorMode::Palette256, 4},
        {"xterm-direct", "", ColorMode::TrueColor, 4},
        {"xterm-kitty", "", ColorMode::TrueColor, 4},
        {"ansi-256color", "", ColorMode::Palette256, 0},
        {"ansix", "", ColorMode::SixteenColors, 0},
        {"linux", "", ColorMode::SixteenColors, 4},
        {"xtermish", "", ColorMode::SixteenColors, 0},
        {"", "", ColorMode::SixteenColors, 0},
        {"../../etc/passwd", "", ColorMode::SixteenColors, 0},
    };
    for (const auto& c : cases) {
        // The size is the same for every row, so differing results come from the name alone.
        const ViewerTerminal terminal = viewerTerminalFor(c.type, {100, 40});
        // The name must come back as it was given, capitals included, although matching ignores
        // case.
        EXPECT_EQ(terminal.type, c.type);
        EXPECT_EQ(terminal.size, (TerminalSize{100, 40})) << c.type;
        EXPECT_EQ(terminal.charset.name(), c.charset) << c.type;
        EXPECT_EQ(terminal.colors, c.colors) << c.type;
        EXPECT_EQ(terminal.shiftCellsMax, c.shiftCellsMax) << c.type;
    }
}

} // namespace
