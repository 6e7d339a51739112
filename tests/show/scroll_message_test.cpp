// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/text_console.h"
#include "hosts/headless/headless_host.h"
#include "measure/shown_screens.h"
#include "show/scroll_message.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>
#include <map>

namespace {

constexpr int FRAMES_PER_PASS = 287;
constexpr int FRAME_MS = 80;

// The message from position `from` to `to`, counted from 1.
std::string positions(int from, int to) {
    return std::string(SCROLL_MESSAGE.substr(static_cast<std::size_t>(from - 1),
                                             static_cast<std::size_t>(to - from + 1)));
}

ScreenState markedScreen() {
    ScreenState startup;
    startup.cells = filledScreen('.', 0x07);
    putText(startup.cells, 1, 24, std::string(SCREEN_COLUMNS, '#'));
    return startup;
}

// One pass of the scroller on a screen of dots whose row 24 is all '#'. A frame is
// drawn just before its tune step starts, so the screen shown at the start of step k
// is frame k.
struct ScrollerPass : ::testing::Test {
    void SetUp() override {
        host.observeShows([this](std::int64_t atMs, const ScreenState& screen) {
            if (atMs % FRAME_MS == 0 && !frames.contains(atMs / FRAME_MS + 1)) {
                frames[atMs / FRAME_MS + 1] = {screen, atMs};
            }
        });
        scrollMessage(console, tune);
    }

    const ShownScreen& frame(int number) { return frames.at(number); }
    std::string window(int number, int first = 2, int last = 79) {
        return rowText(frame(number).cells, 24, first, last);
    }

    HeadlessHost host{markedScreen()};
    TextConsole console{host};
    TuneState tune{1, 1};
    std::map<std::int64_t, ShownScreen> frames;
};

} // namespace

TEST_F(ScrollerPass, LastsTwoHundredEightySevenFramesOfOneTuneStepEach) {
    EXPECT_EQ(console.scheduleMs(), FRAMES_PER_PASS * FRAME_MS);
    EXPECT_EQ(console.scheduleMs(), 22'960);
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(FRAMES_PER_PASS));
    // 287 steps from the tune's start end one step before it: each pass starts one step
    // earlier in the 96-step cycle.
    EXPECT_EQ(tune.bar, 4);
    EXPECT_EQ(tune.step, 24);
}

TEST_F(ScrollerPass, TheFirstFramePutsTheFirstCharacterOnColumn79AndNothingElse) {
    ScreenMemory expected = markedScreen().cells;
    expected[cellOffset(79, 24)] = 'T';
    expected[cellOffset(79, 24) + 1] = 0x71;
    EXPECT_EQ(frame(1).cells, expected);
    EXPECT_TRUE(frame(1).cursorHidden);
}

TEST_F(ScrollerPass, EachFrameShowsItsSliceOfTheMessage) {
    const struct {
        int frame;
        int firstColumn;
        std::string text;
        int cursorColumn;
    } cases[] = {
        {2, 78, positions(1, 2), 80},
        {78, 2, positions(1, 78), 80}, // last frame of the entry
        {79, 2, positions(2, 79), 80}, // the full window goes on seamlessly
        {178, 2, positions(101, 178), 80},
        {179, 2, positions(102, 179), 80},
        {207, 2, positions(130, 207), 80},
        {208, 2, positions(131, 207), 79}, // 77 cells written
        {209, 2, positions(132, 207), 78}, // 76 cells written
        // The exit starts where the rest phase stopped, and the y of position 173 drops out.
        {210, 2, positions(132, 172) + positions(174, 206) + "  ", 78},
        {251, 2, positions(174, 206) + std::string(43, ' '), 78},
        {252, 2, positions(174, 206) + std::string(44, ' '), 79},
        {253, 2, positions(175, 206) + std::string(45, ' '), 79},
        {282, 2, "." + std::string(76, ' '), 79}, // position 204 on column 2 for the last time
        {286, 2, std::string(78, ' '), 80},
    };
    for (const auto& c : cases) {
        const int last = c.firstColumn + static_cast<int>(c.text.size()) - 1;
        EXPECT_EQ(window(c.frame, c.firstColumn, last), c.text) << "frame " << c.frame;
        EXPECT_EQ(frame(c.frame).cursorColumn, c.cursorColumn) << "frame " << c.frame;
        EXPECT_EQ(frame(c.frame).cursorRow, 24) << "frame " << c.frame;
        for (int column = c.firstColumn; column <= last; ++column) {
            EXPECT_EQ(attributeAt(frame(c.frame).cells, column, 24), 0x71);
        }
    }
}

TEST_F(ScrollerPass, CellsAFrameDoesNotWriteKeepWhatTheyHeld) {
    EXPECT_EQ(window(1, 2, 78), std::string(77, '#'));
    EXPECT_EQ(window(78, 80, 80), "#");
    EXPECT_EQ(window(209, 78, 79), "  ");
}

TEST_F(ScrollerPass, TheExitNeverShowsTheLetterY) {
    EXPECT_NE(window(209).find('y'), std::string::npos);
    for (int number = 210; number <= FRAMES_PER_PASS; ++number) {
        EXPECT_EQ(window(number).find('y'), std::string::npos) << "frame " << number;
    }
    for (int number = 283; number <= FRAMES_PER_PASS; ++number) {
        EXPECT_EQ(window(number), std::string(78, ' ')) << "frame " << number;
    }
}

TEST_F(ScrollerPass, TheLastFrameEndsOnColumn80WithoutScrolling) {
    const ShownScreen& last = frame(FRAMES_PER_PASS);
    EXPECT_EQ(rowText(last.cells, 24, 2, 80), std::string(79, ' '));
    EXPECT_EQ(last.cursorColumn, 1);
    EXPECT_EQ(last.cursorRow, 25);
    EXPECT_EQ(rowText(last.cells, 1), std::string(80, '.'));
    EXPECT_EQ(rowText(last.cells, 25), std::string(80, '.'));
}

TEST_F(ScrollerPass, ColumnOneOfRow24IsNeverWritten) {
    for (const auto& [number, shown] : frames) {
        ASSERT_EQ(characterAt(shown.cells, 1, 24), '#') << "frame " << number;
        ASSERT_EQ(attributeAt(shown.cells, 1, 24), 0x07) << "frame " << number;
    }
    EXPECT_EQ(characterAt(console.screenMemory(), 1, 24), '#');
}

TEST_F(ScrollerPass, TheNextPassEntersOverTheBlanksOfThisOne) {
    frames.clear();
    const std::int64_t secondPassMs = console.scheduleMs();
    scrollMessage(console, tune);
    const std::int64_t firstFrame = secondPassMs / FRAME_MS + 1;
    EXPECT_EQ(window(static_cast<int>(firstFrame), 2, 80), std::string(77, ' ') + "T ");
    EXPECT_EQ(tune.bar, 4);
    EXPECT_EQ(tune.step, 23);
}
