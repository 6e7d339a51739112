// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/viewer/viewer_terminal.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewerTerminal, BbsClientsGetCodePage437AndAnsiSysColoursOthersUtf8) {
    const struct {
        const char* type;
        const char* charset; // "" for UTF-8
        ColorMode colors;
    } cases[] = {
        {"ANSI", "CP437", ColorMode::AnsiSysColors},
        {"ansi", "CP437", ColorMode::AnsiSysColors},
        {"ANSI-BBS", "CP437", ColorMode::AnsiSysColors},
        {"SyncTERM", "CP437", ColorMode::AnsiSysColors},
        {"PCANSI", "CP437", ColorMode::AnsiSysColors},
        {"avatar", "CP437", ColorMode::AnsiSysColors},
        {"VT100", "", ColorMode::SixteenColors},
        {"vt220", "", ColorMode::SixteenColors},
        {"xterm", "", ColorMode::SixteenColors},
        {"XTERM-256COLOR", "", ColorMode::Palette256},
        {"tmux-256color", "", ColorMode::Palette256},
        {"xterm-direct", "", ColorMode::TrueColor},
        {"xterm-kitty", "", ColorMode::TrueColor},
        {"ansi-256color", "", ColorMode::Palette256},
        {"ansix", "", ColorMode::SixteenColors},
        {"", "", ColorMode::SixteenColors},
        {"../../etc/passwd", "", ColorMode::SixteenColors},
    };
    for (const auto& c : cases) {
        const ViewerTerminal terminal = viewerTerminalFor(c.type, {100, 40});
        EXPECT_EQ(terminal.type, c.type);
        EXPECT_EQ(terminal.size, (TerminalSize{100, 40})) << c.type;
        EXPECT_EQ(terminal.charset.name(), c.charset) << c.type;
        EXPECT_EQ(terminal.colors, c.colors) << c.type;
    }
}

} // namespace
