// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/attribute.h"
#include "console/program_exit.h"
#include "console/text_console.h"
#include "hosts/headless/headless_host.h"
#include "measure/shown_screens.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>

namespace {

// Drives a TextConsole over a HeadlessHost whose keys, breaks and time of day are set by the
// tests, then checks screen memory, the cursor, the screens the host was shown and its list of
// tones. Fixture tests start from a screen of dots, so an untouched cell can be told from a
// written blank. Positions are 1-based, column before row. The end of a program arrives as a
// ProgramExit thrown out of a console call, which exitCodeOf turns into a number to compare.
ScreenState startupWith(std::uint8_t attribute, int column, int row) {
    ScreenState startup;
    startup.cells = filledScreen('.', attribute);
    startup.cursorColumn = column;
    startup.cursorRow = row;
    return startup;
}

// A console over a headless host whose screen is full of dots in light grey on black.
struct ConsoleFixture : ::testing::Test {
    // Must stay ahead of the console, which is built from it: members are constructed in the order
    // they are declared.
    HeadlessHost host{startupWith(0x07, 1, 1)};
    TextConsole console{host};

    std::string row(int number) const { return rowText(console.screenMemory(), number); }
};

// Gives the code carried by the ProgramExit the action throws, or -1 when the action returns
// normally. No test here expects -1, so a missing exit fails the comparison. Other exceptions pass
// through.
int exitCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProgramExit& exit) {
        return exit.code;
    }
    return -1;
}

} // namespace

TEST(TextConsoleStartup, TakesTheAttributeUnderTheCursorWithoutBlink) {
    HeadlessHost host(startupWith(0x9E, 3, 4));
    TextConsole console(host);
    // Only the blink bit, 0x80, is dropped from the cell's attribute: 0x9E becomes 0x1E.
    EXPECT_EQ(console.textAttr(), 0x1E);
    EXPECT_EQ(console.cursorColumn(), 3);
    EXPECT_EQ(console.cursorRow(), 4);
    EXPECT_FALSE(console.cursorHidden());
    EXPECT_EQ(characterAt(console.screenMemory(), 1, 1), '.');
}

TEST(TextConsoleStartup, TheDefaultHeadlessScreenIsGreyBlanksWithTheCursorOnTheLastRow) {
    HeadlessHost host;
    TextConsole console(host);
    EXPECT_EQ(console.textAttr(), 0x07);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.cursorRow(), 25);
    EXPECT_EQ(rowText(console.screenMemory(), 13), std::string(80, ' '));
}

TEST_F(ConsoleFixture, GotoXYMovesOnlyInsideTheScreen) {
    struct Case {
        int column, row;
        int expectedColumn, expectedRow;
    };
    // The cases share one cursor, so a refused move is expected to leave it where the last
    // accepted one put it: (0, 5) stays on (1, 1), and (255, 255) stays on (40, 12).
    const Case cases[] = {{80, 25, 80, 25}, {1, 1, 1, 1},  {0, 5, 1, 1},     {81, 5, 1, 1},
                          {5, 0, 1, 1},     {5, 26, 1, 1}, {40, 12, 40, 12}, {255, 255, 40, 12}};
    for (const Case& c : cases) {
        console.gotoXY(static_cast<std::uint8_t>(c.column), static_cast<std::uint8_t>(c.row));
        EXPECT_EQ(console.cursorColumn(), c.expectedColumn) << c.column << "," << c.row;
        EXPECT_EQ(console.cursorRow(), c.expectedRow) << c.column << "," << c.row;
    }
}

TEST_F(ConsoleFixture, ColourOperationsChangeOnlyTheirBits) {
    struct Case {
        bool foreground;
        int color;
        std::uint8_t expected;
    };
    // Applied in order, each on the attribute the one before left.
    const Case cases[] = {
        {true, 14, 0x0E}, {false, 4, 0x4E},  {true, 1, 0x41},  {true, 31, 0xCF}, {false, 15, 0xFF},
        {true, 16, 0xF0}, {true, 128, 0xF0}, {false, 0, 0x80}, {true, 7, 0x07},
    };
    // Starting from 0x07, a text colour replaces the low four bits and also decides blink: 31 puts
    // 0xF there and sets 0x80, turning 0x41 into 0xCF, while 7 clears it again. A background
    // replaces only the three bits between, so 15 counts as 7 and blink survives a background of
    // 0.
    for (const Case& c : cases) {
        if (c.foreground) {
            console.setTextColor(static_cast<std::uint8_t>(c.color));
        } else {
            console.setTextBackground(static_cast<std::uint8_t>(c.color));
        }
        EXPECT_EQ(console.textAttr(), c.expected) << (c.foreground ? "color " : "bg ") << c.color;
    }
}

TEST_F(ConsoleFixture, WriteCharPutsWidthMinusOneBlanksBeforeTheCharacter) {
    const struct {
        std::int16_t width;
        const char* expected;
    } cases[] = {{0, "x."}, {1, "x."}, {-3, "x."}, {2, " x."}, {4, "   x."}};
    for (const auto& c : cases) {
        console.gotoXY(1, 5);
        console.writeChar('x', c.width);
        const std::string expected = c.expected;
        EXPECT_EQ(rowText(console.screenMemory(), 5, 1, static_cast<int>(expected.size())),
                  expected)
            << c.width;
        // The expected text ends with the untouched dot on which the cursor should stand, so its
        // length is also the cursor's column: width 4 gives three blanks, x and the dot, hence
        // column 5.
        EXPECT_EQ(console.cursorColumn(), static_cast<int>(expected.size()));
        // Puts the dots back for the next case. Four are enough, as the widest case writes four
        // cells.
        console.gotoXY(1, 5);
        console.writeString("....");
    }
}

TEST_F(ConsoleFixture, WritesStoreTextAttrAndWrapAfterColumn80) {
    console.setTextColor(12);
    console.gotoXY(79, 3);
    // From column 79, a and b fill the row and c wraps to column 1 of row 4, which leaves the
    // cursor on column 2.
    console.writeString("abc");
    EXPECT_EQ(rowText(console.screenMemory(), 3, 79, 80), "ab");
    EXPECT_EQ(characterAt(console.screenMemory(), 1, 4), 'c');
    EXPECT_EQ(attributeAt(console.screenMemory(), 80, 3), 0x0C);
    EXPECT_EQ(attributeAt(console.screenMemory(), 1, 4), 0x0C);
    EXPECT_EQ(console.cursorColumn(), 2);
    EXPECT_EQ(console.cursorRow(), 4);
}

TEST_F(ConsoleFixture, AWriteOnTheLastCellScrollsTheScreenUp) {
    console.gotoXY(1, 1);
    console.writeString("top");
    console.gotoXY(1, 2);
    console.writeString("second");
    console.setTextBackground(1);
    console.gotoXY(80, 25);
    // The character is stored on row 25 before the scroll lifts it, so it is looked for on row 24.
    // The new bottom row takes TextAttr: background 1 over the grey 7 gives 0x17.
    console.writeChar('z');
    EXPECT_EQ(row(1).substr(0, 6), "second");
    EXPECT_EQ(characterAt(console.screenMemory(), 80, 24), 'z');
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(attributeAt(console.screenMemory(), 1, 25), 0x17);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.cursorRow(), 25);
}

TEST_F(ConsoleFixture, AWriteOnColumn80OfAnyOtherRowDoesNotScroll) {
    console.gotoXY(1, 1);
    console.writeString("top");
    console.gotoXY(80, 24);
    console.writeChar('z');
    EXPECT_EQ(row(1).substr(0, 3), "top");
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.cursorRow(), 25);
}

TEST_F(ConsoleFixture, WriteLineEndsWithTheCursorOnTheNextRowAndScrollsOnTheLast) {
    console.gotoXY(5, 7);
    console.writeLine("hi");
    // The dot after the text shows that the line end moves the cursor without blanking the rest of
    // the row.
    EXPECT_EQ(row(7).substr(4, 3), "hi.");
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.cursorRow(), 8);

    console.gotoXY(1, 1);
    console.writeString("top");
    console.gotoXY(1, 25);
    console.writeLine("end");
    EXPECT_EQ(row(24).substr(0, 4), "end.");
    // The scroll pushed "top" off the screen, and the dots of row 2 took its place.
    EXPECT_EQ(row(1).substr(0, 3), "...");
    EXPECT_EQ(console.cursorRow(), 25);
    EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleFixture, InsertLineMovesTheRowsDownAndBlanksTheCursorRowInTextAttr) {
    // Each row begins with its own number, so its text tells where it came from. After the insert
    // at row 10, row 11 reads 10, row 25 reads 24, and the row that read 25 is gone.
    for (int number = 1; number <= 25; ++number) {
        console.gotoXY(1, static_cast<std::uint8_t>(number));
        console.writeString(std::to_string(number));
    }
    console.setTextBackground(4);
    console.gotoXY(7, 10);
    console.insertLine();
    EXPECT_EQ(row(9).substr(0, 2), "9.");
    EXPECT_EQ(row(10), std::string(80, ' '));
    EXPECT_EQ(attributeAt(console.screenMemory(), 80, 10), 0x47);
    EXPECT_EQ(row(11).substr(0, 3), "10.");
    EXPECT_EQ(row(25).substr(0, 3), "24.");
    EXPECT_EQ(console.cursorColumn(), 7);
    EXPECT_EQ(console.cursorRow(), 10);

    // Nothing lies below the last row, so its text is simply lost and row 24 keeps its 23.
    console.gotoXY(1, 25);
    console.insertLine();
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(row(24).substr(0, 3), "23.");
}

TEST_F(ConsoleFixture, DelaysAddUpToTheScheduleAndShowTheScreenFirst) {
    std::vector<ShownScreen> shows;
    recordShows(host, shows);
    console.delayMs(0);
    EXPECT_TRUE(shows.empty());
    console.gotoXY(1, 1);
    console.writeChar('a');
    console.delayMs(20);
    console.writeChar('b');
    console.delayMs(5);
    EXPECT_EQ(console.scheduleMs(), 25);
    EXPECT_EQ(host.nowMs(), 25);
    // A screen is stamped with the time its delay begins, not ends: "a" at 0, then "ab" at 20. The
    // delay of 0 added no show.
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[0].atMs, 0);
    EXPECT_EQ(rowText(shows[0].cells, 1, 1, 2), "a.");
    EXPECT_EQ(shows[1].atMs, 20);
    EXPECT_EQ(rowText(shows[1].cells, 1, 1, 2), "ab");
}

TEST_F(ConsoleFixture, TheSpeakerIgnoresPitchesBelow19Hz) {
    console.soundOn(440);
    console.delayMs(10);
    // Refused pitches leave 440 sounding, and even 0 does not silence it. The list therefore goes
    // from 440 at 0 ms straight to 19 at 10 ms, and soundOff adds pitch 0 at 10 + 3 = 13 ms.
    console.soundOn(18);
    console.soundOn(0);
    console.soundOn(19);
    console.delayMs(3);
    console.soundOff();
    EXPECT_EQ(host.tones(), (std::vector<ToneChange>{{0, 440}, {10, 19}, {13, 0}}));
}

TEST_F(ConsoleFixture, KeyPressedLooksWithoutTakingAndReadKeyTakes) {
    host.pressKeyAt(10, 'q');
    host.pressExtendedKeyAt(10, 0x3B);
    EXPECT_FALSE(console.keyPressed());
    console.delayMs(9);
    EXPECT_FALSE(console.keyPressed());
    // Brings the schedule to 9 + 1 = 10 ms, the very time of the keys, which already counts as
    // arrived.
    console.delayMs(1);
    EXPECT_TRUE(console.keyPressed());
    EXPECT_TRUE(console.keyPressed());
    EXPECT_EQ(console.readKey(), 'q');
    // The extended key takes two reads, a 0 and then its code.
    EXPECT_EQ(console.readKey(), 0);
    EXPECT_EQ(console.readKey(), 0x3B);
    EXPECT_FALSE(console.keyPressed());
}

TEST_F(ConsoleFixture, ReadKeyWaitsForTheNextKey) {
    host.pressKeyAt(300, 'k');
    EXPECT_EQ(console.readKey(), 'k');
    // The wait for the key moves the schedule on to the key's time, without a delay call.
    EXPECT_EQ(console.scheduleMs(), 300);
}

TEST_F(ConsoleFixture, RandomNumbersFollowTheTimeOfDay) {
    EXPECT_EQ(console.randomBelow(0), 0);
    const auto drawAfterSeeding = [this](const TimeOfDay& time) {
        host.setTimeOfDay(time);
        console.randomize();
        std::vector<int> draws;
        for (int count = 0; count < 64; ++count) {
            draws.push_back(console.randomBelow(6));
        }
        return draws;
    };
    const auto first = drawAfterSeeding({12, 30, 5, 17});
    EXPECT_EQ(first, drawAfterSeeding({12, 30, 5, 17}));
    EXPECT_NE(first, drawAfterSeeding({12, 30, 5, 18}));
    for (const int draw : first) {
        EXPECT_LT(draw, 6);
    }
    // The count of 64 draws leaves room for all six values to come up. The seed is fixed by the
    // time given above, so the outcome does not vary between runs.
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 6u);
}

TEST_F(ConsoleFixture, HaltProgramShowsTheScreenAndUnwindsWithItsCode) {
    std::vector<ShownScreen> shows;
    recordShows(host, shows);
    console.gotoXY(1, 1);
    console.writeChar('!');
    // No delay follows the write, so the '!' reaches the host only because halting shows the
    // screen before it throws.
    EXPECT_EQ(exitCodeOf([this] { console.haltProgram(7); }), 7);
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(characterAt(shows[0].cells, 1, 1), '!');
}

TEST_F(ConsoleFixture, CtrlBreakActsAtTheNextWriteWithCaretCAndALineEnd) {
    host.breakAt(40);
    console.delayMs(50);
    console.setTextColor(14);
    console.gotoXY(79, 6);
    console.soundOn(500);
    // The break has been pending since 40 ms, yet the delay, the colour, the cursor move and the
    // tone went through. The write is what acts on it: ^C appears in place of "xy", and row 7
    // keeps its dots.
    EXPECT_EQ(exitCodeOf([this] { console.writeString("xy"); }), 255);
    EXPECT_EQ(rowText(console.screenMemory(), 6, 79, 80), "^C");
    EXPECT_EQ(attributeAt(console.screenMemory(), 80, 6), 0x0E);
    EXPECT_EQ(rowText(console.screenMemory(), 7, 1, 2), "..");
    EXPECT_EQ(console.cursorColumn(), 1);
    // ^C fills columns 79 and 80, which wraps the cursor to row 7, and the line end then takes it
    // to row 8.
    EXPECT_EQ(console.cursorRow(), 8);
    // The speaker is left as it was.
    EXPECT_EQ(host.tones().back(), (ToneChange{50, 500}));
}

TEST_F(ConsoleFixture, CtrlBreakWaitsForAWriteOrAKeyRead) {
    host.breakAt(0);
    console.delayMs(10);
    console.gotoXY(3, 3);
    console.insertLine();
    // A pending break is not a key, so looking for one finds nothing and does not end the program.
    // The read below does.
    EXPECT_FALSE(console.keyPressed());
    EXPECT_EQ(exitCodeOf([this] { console.readKey(); }), 255);
    EXPECT_EQ(rowText(console.screenMemory(), 3, 3, 4), "^C");
}

// The C on the last cell scrolls once, the line end after it once more.
TEST_F(ConsoleFixture, CtrlBreakOnTheLastCellScrollsForItsLineEnd) {
    host.breakAt(0);
    console.delayMs(1);
    console.gotoXY(79, 25);
    EXPECT_EQ(exitCodeOf([this] { console.writeChar('a'); }), 255);
    // Written on row 25, ^C has moved up two rows. The rows below it are the blank ones the
    // scrolls brought in, not the fixture's dots.
    EXPECT_EQ(rowText(console.screenMemory(), 23, 79, 80), "^C");
    EXPECT_EQ(row(24), std::string(80, ' '));
    EXPECT_EQ(row(25), std::string(80, ' '));
}
