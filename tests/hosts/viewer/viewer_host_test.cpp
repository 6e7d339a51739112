// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/changed_cells.h"
#include "console/program_exit.h"
#include "hosts/headless/headless_host.h"
#include "hosts/terminal/terminal_shows.h"
#include "hosts/viewer/memory_connection.h"
#include "hosts/viewer/viewer_host.h"
#include "measure/shown_screens.h"
#include "show/run_intro.h"
#include "sound/muted_speaker.h"

#include <gtest/gtest.h>

namespace {

constexpr TerminalSize CONSOLE_SIZE{SCREEN_COLUMNS, SCREEN_ROWS};
constexpr int PICTURE = 2;

// The intro on the headless host with the key pressed at keyMs: each screen with its time.
std::vector<ShownScreen> headlessScreens(std::int64_t keyMs) {
    HeadlessHost host;
    host.pressKeyAt(keyMs);
    std::vector<ShownScreen> shows;
    recordShows(host, shows);
    try {
        runIntro(host, PICTURE);
    } catch (const ProgramExit&) {
    }
    return shows;
}

// The screen a viewer sees at atMs: the last one shown by then.
const ShownScreen& screenAt(const std::vector<ShownScreen>& shows, std::int64_t atMs) {
    const ShownScreen* found = &shows.front();
    for (const ShownScreen& screen : shows) {
        if (screen.atMs <= atMs) {
            found = &screen;
        }
    }
    return *found;
}

// The show played to the connection on the host, until a key ends it.
void playTo(ViewerHost& host) {
    try {
        runIntro(host, PICTURE);
    } catch (const ProgramExit&) {
        return;
    }
}

// The connection's clock is the host's schedule, so that what it received is laid on the
// headless screens' times.
ViewerTerminal utf8Terminal(TerminalSize size = CONSOLE_SIZE) {
    return {"xterm", size, TerminalCharset(), ColorMode::SixteenColors};
}

ViewerInput keys(std::string bytes) {
    ViewerInput input;
    input.keyBytes = std::move(bytes);
    return input;
}

// Each update the viewer received, replayed on a terminal, shows what the headless host
// showed at its time, through the key's curtain wipe to the end.
TEST(ViewerHost, ReplayedUpdatesShowTheHeadlessScreensAtTheirTimes) {
    constexpr std::int64_t KEY_MS = 2'500;
    MemoryConnection connection;
    MutedSpeaker speaker;
    ViewerHost host(speaker, connection, utf8Terminal(), 60'000);
    connection.clockMs = [&host] { return host.reachedMs(); };
    connection.script = {{KEY_MS, keys("x")}};
    playTo(host);

    // The key went in during the wait to the schedule time the host had reached then; the
    // headless host presses it at that time.
    ASSERT_EQ(connection.deliveredAtMs.size(), 1u);
    const std::vector<ShownScreen> shows = headlessScreens(connection.deliveredAtMs[0]);
    ASSERT_GT(connection.pieces.size(), 20u);
    EmulatedTerminal terminal(SCREEN_COLUMNS, SCREEN_ROWS);
    for (std::size_t index = 0; index < connection.pieces.size(); ++index) {
        const MemoryConnection::Piece& piece = connection.pieces[index];
        terminal.feed(piece.bytes);
        if (index + 1 < connection.pieces.size() &&
            connection.pieces[index + 1].atMs == piece.atMs) {
            continue;
        }
        SCOPED_TRACE("at " + std::to_string(piece.atMs) + " ms");
        expectShows(terminal, screenAt(shows, piece.atMs), CONSOLE_SIZE);
    }
    EXPECT_TRUE(looksTheSame(screenAt(shows, connection.pieces.back().atMs), shows.back()))
        << "the last update is the show's last screen";
}

// A viewer that stops reading is offered the rest of one update again and again, never
// more; once it reads again it gets the newest screen, not the ones it missed.
TEST(ViewerHost, AStalledViewerHoldsOneUpdateAndThenGetsTheNewestScreen) {
    constexpr std::int64_t STALL_FROM_MS = 400;
    constexpr std::int64_t STALL_UNTIL_MS = 2'000;
    constexpr std::int64_t KEY_MS = 2'600;
    MemoryConnection connection;
    MutedSpeaker speaker;
    ViewerHost host(speaker, connection, utf8Terminal(), 60'000);
    connection.clockMs = [&host] { return host.reachedMs(); };
    std::size_t stalledOffer = 0;
    bool grew = false;
    connection.takes = [&] {
        const std::int64_t nowMs = host.reachedMs();
        if (nowMs < STALL_FROM_MS || nowMs >= STALL_UNTIL_MS) {
            return std::numeric_limits<std::size_t>::max();
        }
        // Half of what it is first offered, then nothing.
        const std::size_t offered = connection.offeredSizes.back();
        if (stalledOffer == 0) {
            stalledOffer = offered;
            return offered / 2;
        }
        grew = grew || offered > stalledOffer - stalledOffer / 2 || host.unsentBytes() > offered;
        return std::size_t{0};
    };
    connection.script = {{KEY_MS, keys("x")}};
    playTo(host);
    EXPECT_GT(stalledOffer, 0u);
    EXPECT_FALSE(grew);

    ASSERT_EQ(connection.deliveredAtMs.size(), 1u);
    const std::vector<ShownScreen> shows = headlessScreens(connection.deliveredAtMs[0]);
    EmulatedTerminal terminal(SCREEN_COLUMNS, SCREEN_ROWS);
    // The rest of the held update, then the newest screen's difference: the first time
    // after the stall that the viewer has a whole screen, it is the one of that time.
    bool restArrived = false;
    bool checked = false;
    const auto& pieces = connection.pieces;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        terminal.feed(pieces[index].bytes);
        if (pieces[index].atMs < STALL_UNTIL_MS) {
            continue;
        }
        const bool lastOfItsTime =
            index + 1 == pieces.size() || pieces[index + 1].atMs != pieces[index].atMs;
        if (restArrived && lastOfItsTime && !checked) {
            SCOPED_TRACE("at " + std::to_string(pieces[index].atMs) + " ms");
            expectShows(terminal, screenAt(shows, pieces[index].atMs), CONSOLE_SIZE);
            checked = true;
        }
        restArrived = true;
    }
    EXPECT_TRUE(checked);
    SCOPED_TRACE("at the end");
    expectShows(terminal, shows.back(), CONSOLE_SIZE);
}

// A new size redraws the whole console centred on it; one too small gets the notice.
TEST(ViewerHost, ANewSizeRedrawsCentredOrWithTheNotice) {
    const struct {
        TerminalSize size;
        const char* notice; // text the notice's first line starts with, or nullptr
    } cases[] = {
        {{100, 30}, nullptr},
        {{40, 10}, "This terminal is 40"},
        {{0, 0}, nullptr},
        {{65535, 65535}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
        constexpr std::int64_t RESIZE_MS = 600;
        MemoryConnection connection;
        MutedSpeaker speaker;
        ViewerHost host(speaker, connection, utf8Terminal(), 60'000);
        connection.clockMs = [&host] { return host.reachedMs(); };
        ViewerInput resize;
        resize.size = c.size;
        connection.script = {{RESIZE_MS, resize}, {RESIZE_MS + 300, keys("x")}};
        playTo(host);
        std::string before;
        std::string after;
        for (const MemoryConnection::Piece& piece : connection.pieces) {
            (piece.atMs < RESIZE_MS ? before : after) += piece.bytes;
        }
        ASSERT_FALSE(after.empty());
        // The first update after the resize starts again from a cleared screen.
        EXPECT_NE(after.find("\x1b[0m\x1b[2J"), std::string::npos);
        if (c.size.columns > 1000 || c.size.columns == 0) {
            continue; // no emulator of that size; the clear is what it gets
        }
        EmulatedTerminal terminal(SCREEN_COLUMNS, SCREEN_ROWS);
        terminal.feed(before);
        terminal.resize(c.size.columns, c.size.rows);
        std::size_t firstAfter = 0;
        while (connection.pieces[firstAfter].atMs < RESIZE_MS) {
            ++firstAfter;
        }
        terminal.feed(connection.pieces[firstAfter].bytes);
        if (c.notice != nullptr) {
            const std::string line = c.notice;
            const int rowOfNotice = (c.size.rows - 2) / 2;
            EXPECT_NE(terminal.text(0, rowOfNotice, c.size.columns).find(line), std::string::npos);
        } else {
            const std::vector<ShownScreen> shows = headlessScreens(60'000);
            expectShows(terminal, screenAt(shows, connection.pieces[firstAfter].atMs), c.size);
        }
    }
}

} // namespace
