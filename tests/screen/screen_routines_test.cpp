// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/text_console.h"
#include "hosts/headless/headless_host.h"
#include "measure/shown_screens.h"
#include "screen/screen_routines.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>

namespace {

// Runs the screen routines on a console over a headless host and checks the cells, cursor and
// timing they leave. For the wipe the host starts from a screen whose rows carry their own
// numbers, so a row can be recognised after it has moved, and a recorder attached before the
// console is made collects what is shown at which time.
ScreenState numberedRows() {
    ScreenState startup;
    startup.cells = filledScreen(' ', 0x1F);
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        putText(startup.cells, 1, row, "row " + std::to_string(row));
    }
    startup.cursorColumn = 40;
    startup.cursorRow = 20;
    return startup;
}

} // namespace

TEST(HideCursor, SetsBitFiveOfTheStartLineAndKeepsEverythingElse) {
    HeadlessHost host;
    TextConsole console(host);
    // 0x20 is set in the start line and the rest kept: 6 becomes 0x26 and 0xC0 becomes 0xE0. The
    // third case has the bit set already, so toggling it would fail.
    const struct {
        CursorShape before;
        CursorShape after;
    } cases[] = {{{6, 7}, {0x26, 7}},
                 {{0x0D, 0x0E}, {0x2D, 0x0E}},
                 {{0x2D, 0x0E}, {0x2D, 0x0E}},
                 {{0xC0, 0xFF}, {0xE0, 0xFF}}};
    for (const auto& c : cases) {
        console.setCursorShape(c.before);
        hideCursor(console);
        EXPECT_EQ(console.readCursorShape().startLine, c.after.startLine);
        EXPECT_EQ(console.readCursorShape().endLine, c.after.endLine);
        EXPECT_TRUE(console.cursorHidden());
    }
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.cursorRow(), 25);
}

TEST(CurtainWipe, SlidesTheScreenDownARowEvery20MsAndLeavesItBlack) {
    HeadlessHost host(numberedRows());
    std::vector<ShownScreen> shows;
    recordShows(host, shows);
    TextConsole console(host);
    // The cleared screen takes this colour: its cells end as 0x0E, not as the 0x1F they started
    // with.
    console.setTextColor(14);
    curtainWipe(console);

    ASSERT_EQ(shows.size(), 25u);
    for (int step = 1; step <= 25; ++step) {
        const ShownScreen& shown = shows[static_cast<std::size_t>(step - 1)];
        // The first step shows at 0 ms and the 25th at 480. The schedule still ends at 500, so the
        // last step gets its 20 ms too.
        EXPECT_EQ(shown.atMs, (step - 1) * 20);
        EXPECT_EQ(rowText(shown.cells, step), std::string(80, ' '));
        if (step < 25) {
            // After step 3, row 4 holds "row 1" and row 25 holds "row 22". The trailing space
            // tells "row 1" from "row 10".
            EXPECT_EQ(rowText(shown.cells, step + 1, 1, 6), "row 1 ") << step;
            const std::string label = "row " + std::to_string(25 - step);
            EXPECT_EQ(rowText(shown.cells, 25, 1, static_cast<int>(label.size()) + 1), label + " ")
                << step;
        }
    }
    EXPECT_EQ(console.scheduleMs(), 500);
    EXPECT_TRUE(everyCellIs(console.screenMemory(), ' ', 0x0E));
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.cursorRow(), 1);
}

TEST(ShowTitleLine, WritesTheTitleCentredOnRowTwoInBlueOnLightGrey) {
    HeadlessHost host;
    TextConsole console(host);
    showTitleLine(console);
    // The title's 37 characters fill columns 22 to 58, with 21 columns free on the left and 22 on
    // the right.
    EXPECT_EQ(rowText(console.screenMemory(), 2, 22, 58), "Iron Vanguards   -   Cracked 07/19/91");
    EXPECT_EQ(characterAt(console.screenMemory(), 21, 2), ' ');
    EXPECT_EQ(characterAt(console.screenMemory(), 59, 2), ' ');
    for (int column = 22; column <= 58; ++column) {
        EXPECT_EQ(attributeAt(console.screenMemory(), column, 2), 0x71);
    }
    // The column after the title keeps 0x07, so the light grey ends with the text.
    EXPECT_EQ(attributeAt(console.screenMemory(), 59, 2), 0x07);
    EXPECT_EQ(console.cursorColumn(), 59);
    EXPECT_EQ(console.cursorRow(), 2);
}
