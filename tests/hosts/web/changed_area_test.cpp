// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/startup_screen.h"
#include "hosts/web/changed_area.h"

#include <gtest/gtest.h>

TEST(ChangedArea, BoundsTheCellsThatChangedAndTheCellsTheCursorLeftAndCameTo) {
    ScreenState before = blankGreyScreen();
    before.cursorHidden = true;
    ScreenState after = before;
    EXPECT_EQ(changedArea(before, after), std::nullopt);
    // TextAttr is not seen, nor where a hidden cursor stands.
    after.textAttr = 0x1F;
    after.cursorColumn = 40;
    EXPECT_EQ(changedArea(before, after), std::nullopt);

    after.cells[cellOffset(10, 5)] = 'A';      // a character
    after.cells[cellOffset(20, 7) + 1] = 0x1F; // an attribute alone
    EXPECT_EQ(changedArea(before, after), (CellArea{10, 5, 20, 7}));

    // The cursor shows, then moves from row 2 to column 30 of row 9.
    ScreenState cursorAt = before;
    cursorAt.cursorHidden = false;
    cursorAt.cursorColumn = 15;
    cursorAt.cursorRow = 2;
    EXPECT_EQ(changedArea(before, cursorAt), (CellArea{15, 2, 15, 2}));
    EXPECT_EQ(changedArea(cursorAt, cursorAt), std::nullopt);
    ScreenState cursorMoved = after;
    cursorMoved.cursorHidden = false;
    cursorMoved.cursorColumn = 30;
    cursorMoved.cursorRow = 9;
    EXPECT_EQ(changedArea(cursorAt, cursorMoved), (CellArea{10, 2, 30, 9}));
    // The cursor hidden: its old cell is drawn again.
    EXPECT_EQ(changedArea(cursorAt, before), (CellArea{15, 2, 15, 2}));

    ScreenState corners = before;
    corners.cells[cellOffset(1, 1)] = '+';
    corners.cells[cellOffset(80, 25)] = '+';
    EXPECT_EQ(changedArea(before, corners), WHOLE_SCREEN);
}
