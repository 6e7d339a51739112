// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/changed_area.h"

#include <gtest/gtest.h>

namespace {

ScreenMemory blankScreen() {
    ScreenMemory memory{};
    for (std::size_t offset = 0; offset < SCREEN_BYTES; offset += BYTES_PER_CELL) {
        memory[offset] = ' ';
        memory[offset + 1] = 0x07;
    }
    return memory;
}

} // namespace

TEST(ChangedArea, BoundsTheCellsThatChangedAndTheCellsTheCursorLeftAndCameTo) {
    const ScreenMemory before = blankScreen();
    ScreenMemory after = before;
    EXPECT_EQ(changedArea(before, std::nullopt, after, std::nullopt), std::nullopt);
    // The cursor standing still is no change.
    EXPECT_EQ(changedArea(before, CursorCell{3, 4}, after, CursorCell{3, 4}), std::nullopt);

    after[cellOffset(10, 5)] = 'A';      // a character
    after[cellOffset(20, 7) + 1] = 0x1F; // an attribute alone
    EXPECT_EQ(changedArea(before, std::nullopt, after, std::nullopt), (CellArea{10, 5, 20, 7}));
    // The cursor moved from row 2 to column 30 of row 9.
    EXPECT_EQ(changedArea(before, CursorCell{15, 2}, after, CursorCell{30, 9}),
              (CellArea{10, 2, 30, 9}));
    // The cursor hidden: its old cell is redrawn.
    EXPECT_EQ(changedArea(before, CursorCell{1, 25}, before, std::nullopt),
              (CellArea{1, 25, 1, 25}));

    ScreenMemory corners = before;
    corners[cellOffset(1, 1)] = '+';
    corners[cellOffset(80, 25)] = '+';
    EXPECT_EQ(changedArea(before, std::nullopt, corners, std::nullopt), WHOLE_SCREEN);
}
