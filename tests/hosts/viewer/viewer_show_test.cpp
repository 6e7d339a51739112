// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/emulated_terminal.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/viewer/memory_connection.h"
#include "serve/viewer_show.h"

#include <gtest/gtest.h>

namespace {

// How each show ends, and what the viewer is sent last: the terminal's attributes put
// back, and the line that says why where there is one.
TEST(ViewerShow, EndsAsTheViewerOrTheServerEndsItWithTheTerminalReset) {
    const std::string reset(DRAWING_RESET_SEQUENCE);
    ViewerInput key;
    key.keyBytes = "x";
    ViewerInput ctrlC;
    ctrlC.keyBytes = "\x03";
    ViewerInput stop;
    stop.stopRequested = true;
    const struct {
        const char* what;
        std::vector<MemoryConnection::Scripted> script;
        std::int64_t endAtMs;
        std::size_t goneAfterBytes;
        ShowEnd how;
        std::string last; // what the viewer receives last; empty: not checked
    } cases[] = {
        {"a key", {{800, key}}, 60'000, SIZE_MAX, ShowEnd::Key, reset},
        {"Ctrl-C", {{800, ctrlC}}, 60'000, SIZE_MAX, ShowEnd::Break, reset + "^C\r\n"},
        {"the time limit",
         {},
         800,
         SIZE_MAX,
         ShowEnd::TimeLimit,
         reset + "The show has ended: its time is up.\r\n"},
        {"the server stopping", {{800, stop}}, 60'000, SIZE_MAX, ShowEnd::ServerStopped, reset},
        {"the viewer gone", {}, 60'000, 6'000, ShowEnd::ViewerGone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryConnection connection;
        connection.script = c.script;
        connection.goneAfterBytes = c.goneAfterBytes;
        const ViewerTerminal terminal = viewerTerminalFor("xterm", {80, 25});
        const ViewerShowResult result = playViewerShow(connection, terminal, {2, c.endAtMs});
        EXPECT_EQ(result.how, c.how);
        const std::string received = connection.received();
        EXPECT_EQ(result.bytesSent, received.size());
        EXPECT_GT(result.durationMs, 500);
        if (!c.last.empty()) {
            ASSERT_GE(received.size(), c.last.size());
            EXPECT_EQ(received.substr(received.size() - c.last.size()), c.last);
        }
    }
}

// A key in the opening is kept for the scroller, seconds later, but a server that stops
// ends each show at once: the curtain comes down over the opening itself.
TEST(ViewerShow, AStopInTheOpeningWipesTheScreenWithoutShowingThePicture) {
    MemoryConnection connection;
    ViewerInput stop;
    stop.stopRequested = true;
    connection.script = {{800, stop}};
    const ViewerTerminal terminal = viewerTerminalFor("xterm", {80, 25});
    const ViewerShowResult result = playViewerShow(connection, terminal, {2, 60'000});
    EXPECT_EQ(result.how, ShowEnd::ServerStopped);
    const std::string received = connection.received();
    EXPECT_EQ(received.find("Cracked"), std::string::npos) << "the title line was drawn";
    EmulatedTerminal shown(80, 25);
    shown.feed(received.substr(0, received.size() - DRAWING_RESET_SEQUENCE.size()));
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(shown.characterAt(column, row), U' ') << column << "," << row;
            ASSERT_EQ(shown.backgroundAt(column, row), (ShownColor{0, 0, 0}))
                << column << "," << row;
        }
    }
}

} // namespace
