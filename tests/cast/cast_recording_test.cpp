// SPDX-License-Identifier: GPL-2.0-or-later
#include "cast/cast_recording.h"
#include "console/changed_cells.h"
#include "hosts/terminal/terminal_shows.h"
#include "measure/first_pass_schedule.h"
#include "measure/shown_screens.h"
#include "show/run_intro.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// One output event of a recording.
struct CastEvent {
    double atSeconds;
    std::string kind;
    std::string data;
};

// Reads a JSON string from `at` (at its opening quote) and moves `at` past it.
std::string readJsonString(const std::string& line, std::size_t& at) {
    EXPECT_EQ(line[at], '"');
    std::string text;
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\') {
            text += line[at];
            continue;
        }
        const char escaped = line[++at];
        if (escaped == 'u') {
            const auto code = std::stoul(line.substr(at + 1, 4), nullptr, 16);
            EXPECT_LT(code, 0x80ul) << "only ASCII comes escaped";
            text += static_cast<char>(code);
            at += 4;
        } else if (escaped == 'n') {
            text += '\n';
        } else {
            text += escaped;
        }
    }
    ++at;
    return text;
}

// An event line: [time, "o", "data"].
CastEvent parseEvent(const std::string& line) {
    CastEvent event{};
    std::size_t at = 1;
    EXPECT_EQ(line.front(), '[');
    const std::size_t comma = line.find(',');
    event.atSeconds = std::stod(line.substr(at, comma - at));
    at = line.find('"', comma);
    event.kind = readJsonString(line, at);
    at = line.find('"', at);
    event.data = readJsonString(line, at);
    EXPECT_EQ(line.substr(at), "]");
    return event;
}

// The screens of a run to untilMs as a viewer sees them: at each millisecond the last one
// shown then.
std::vector<ShownScreen> settledScreens(std::int64_t untilMs, std::int64_t& endMs) {
    HeadlessHost host;
    host.setTimeOfDay({12, 0, 0, 0});
    host.stopAt(untilMs);
    std::vector<ShownScreen> shows;
    host.observeShows([&shows](std::int64_t atMs, const ScreenState& screen) {
        if (!shows.empty() && shows.back().atMs == atMs) {
            shows.pop_back();
        }
        shows.push_back({screen, atMs});
    });
    try {
        runIntro(host, 2);
    } catch (const RunStopped&) {
    }
    endMs = host.nowMs();
    return shows;
}

} // namespace

TEST(CastRecording, HeaderIsAnEightyByTwentyFiveRecordingWithTheVgaColoursInAnsiOrder) {
    const std::string header = CastRecording::header();
    EXPECT_EQ(header.back(), '\n');
    EXPECT_NE(header.find("\"version\": 2"), std::string::npos) << header;
    EXPECT_NE(header.find("\"width\": 80"), std::string::npos) << header;
    EXPECT_NE(header.find("\"height\": 25"), std::string::npos) << header;
    // ANSI counts red, green, yellow from 1; the VGA blue, green, cyan: brown stands third.
    EXPECT_NE(header.find("\"palette\": \"#000000:#aa0000:#00aa00:#aa5500:#0000aa:#aa00aa:"
                          "#00aaaa:#aaaaaa:#555555:#ff5555:#55ff55:#ffff55:#5555ff:#ff55ff:"
                          "#55ffff:#ffffff\""),
              std::string::npos)
        << header;
}

// The opening and the first seconds of the main show, replayed on a terminal emulator:
// after each event the terminal shows what the console showed at its time.
TEST(CastRecording, ReplayedOnATerminalShowsEachScreenAtItsTime) {
    const std::int64_t untilMs = firstScrollerFrameMs() + 2'000 + 40;
    std::int64_t endMs = 0;
    const std::vector<ShownScreen> screens = settledScreens(untilMs, endMs);
    CastRecording recording;
    std::string cast = CastRecording::header();
    // The screens the viewer sees change: those the recording must have an event for.
    std::vector<const ShownScreen*> changes;
    for (const ShownScreen& screen : screens) {
        const std::string line = recording.screenFrom(screen.atMs, screen);
        cast += line;
        if (changes.empty() || !looksTheSame(*changes.back(), screen)) {
            changes.push_back(&screen);
        }
        EXPECT_EQ(line.empty(), changes.back() != &screen) << "at " << screen.atMs << " ms";
    }
    cast += CastRecording::end(endMs);

    std::istringstream lines(cast);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line + '\n', CastRecording::header());
    EmulatedTerminal terminal(SCREEN_COLUMNS, SCREEN_ROWS);
    std::size_t index = 0;
    while (std::getline(lines, line)) {
        const CastEvent event = parseEvent(line);
        EXPECT_EQ(event.kind, "o");
        terminal.feed(event.data);
        if (index == changes.size()) {
            EXPECT_EQ(event.atSeconds, static_cast<double>(endMs) / 1000);
            ++index;
            continue;
        }
        ASSERT_LT(index, changes.size());
        const ShownScreen& expected = *changes[index];
        ASSERT_EQ(std::llround(event.atSeconds * 1000), expected.atMs);
        // Every screen of the opening is checked; in the main show every 25th.
        if (index % 25 == 0 || expected.atMs < 8'000 || index + 1 == changes.size()) {
            SCOPED_TRACE("at " + std::to_string(expected.atMs) + " ms");
            expectShows(terminal, expected, {SCREEN_COLUMNS, SCREEN_ROWS});
        }
        ++index;
    }
    // One event for each screen, and one at the end.
    EXPECT_EQ(index, changes.size() + 1);
}

// Played in a terminal, the recording gives the terminal back as the terminal front end
// does when it leaves: the cursor shown, and what comes after in the terminal's own colours.
TEST(CastRecording, EndsWithTheCursorShownAndTheTerminalsOwnColours) {
    std::int64_t endMs = 0;
    CastRecording recording;
    std::string events;
    // Into the scroller, whose blue on light grey is the last colour written.
    for (const ShownScreen& screen : settledScreens(firstScrollerFrameMs() + 400, endMs)) {
        events += recording.screenFrom(screen.atMs, screen);
    }
    events += CastRecording::end(endMs);

    EmulatedTerminal played(SCREEN_COLUMNS, SCREEN_ROWS);
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        played.feed(parseEvent(line).data);
    }
    EXPECT_TRUE(played.cursorVisible());
    EmulatedTerminal fresh(SCREEN_COLUMNS, SCREEN_ROWS);
    for (EmulatedTerminal* terminal : {&played, &fresh}) {
        terminal->feed("\x1b[1;1Hx");
    }
    EXPECT_EQ(played.foregroundAt(0, 0), fresh.foregroundAt(0, 0));
    EXPECT_EQ(played.backgroundAt(0, 0), fresh.backgroundAt(0, 0));
    EXPECT_EQ(played.blinkAt(0, 0), fresh.blinkAt(0, 0));
}
