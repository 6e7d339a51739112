// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/changed_cells.h"
#include "support/screen_text.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Rows and columns count from 1 and both columns belong to the run, so {25, 80, 80} is the single
// cell in the last corner.
struct Run {
    int row;
    int firstColumn;
    int lastColumn;

    friend bool operator==(const Run&, const Run&) = default;
};

// Keeps the runs in the order they are reported, so the cases fix that order as well: by row, and
// from left to right within one.
std::vector<Run> runsBetween(const ScreenState& before, const ScreenState& after) {
    std::vector<Run> runs;
    forEachChangedRun(before, after, [&runs](int row, int firstColumn, int lastColumn) {
        runs.push_back({row, firstColumn, lastColumn});
    });
    return runs;
}

// Leaves cursorHidden at its default, which is shown; the cases that move or hide the cursor
// depend on that.
ScreenState shownCursorAt(int column, int row) {
    ScreenState screen;
    screen.cursorColumn = column;
    screen.cursorRow = row;
    return screen;
}

// change is applied to a copy of before, so a case states only what differs. Empty runs also mean
// that the two screens must look the same.
struct Case {
    const char* what;
    ScreenState before;
    std::function<void(ScreenState&)> change;
    std::vector<Run> runs;
};

} // namespace

// The runs are what the window and the page draw again, and looksTheSame is whether any is
// drawn at all, so the two must agree on every case.
TEST(ChangedCells, RunsOfCellsThatLookDifferentAndWhetherAnyDoes) {
    // With the cursor hidden on both sides it adds no run of its own, so the cases about cells see
    // only the cells.
    ScreenState hidden;
    hidden.cursorHidden = true;
    const std::vector<Case> cases = {
        {"nothing", hidden, [](ScreenState&) {}, {}},
        {"TextAttr alone is not seen", hidden, [](ScreenState& s) { s.textAttr = 0x1F; }, {}},
        {"a hidden cursor moving is not seen",
         hidden,
         [](ScreenState& s) { s.cursorColumn = 40; },
         {}},
        {"characters and an attribute, two runs on one row and one below",
         hidden,
         [](ScreenState& s) {
             // "ab" fills columns 3 and 4, one run; columns 5 to 9 are unchanged, so the "c" at
             // column 10 starts another.
             putText(s.cells, 3, 5, "ab");
             putText(s.cells, 10, 5, "c");
             // A cell is its character byte followed by its attribute byte, so + 1 changes the
             // attribute alone.
             s.cells[cellOffset(80, 25) + 1] = 0x4E;
         },
         {{5, 3, 4}, {5, 10, 10}, {25, 80, 80}}},
        {"the cursor shown",
         hidden,
         [](ScreenState& s) {
             s.cursorHidden = false;
             s.cursorColumn = 7;
             s.cursorRow = 2;
         },
         {{2, 7, 7}}},
        {"the cursor hidden where it stood",
         shownCursorAt(7, 2),
         [](ScreenState& s) { s.cursorHidden = true; },
         {{2, 7, 7}}},
        {"the cursor moved beside itself: one run",
         shownCursorAt(7, 2),
         [](ScreenState& s) { s.cursorColumn = 8; },
         {{2, 7, 8}}},
        {"the cursor moved down, and a character under its new place",
         shownCursorAt(1, 1),
         [](ScreenState& s) {
             // The cell the cursor leaves and the cell it reaches both look different. The new one
             // also gets a character, yet it is reported once.
             s.cursorRow = 25;
             putText(s.cells, 1, 25, "x");
         },
         {{1, 1, 1}, {25, 1, 1}}},
    };
    for (const Case& test : cases) {
        ScreenState after = test.before;
        test.change(after);
        EXPECT_EQ(runsBetween(test.before, after), test.runs) << test.what;
        EXPECT_EQ(looksTheSame(test.before, after), test.runs.empty()) << test.what;
        // Asked the other way round too, since the answer must not depend on which screen is the
        // earlier one.
        EXPECT_EQ(looksTheSame(after, test.before), test.runs.empty()) << test.what;
    }
}

// cellChanged takes the column before the row, the reverse of the order in Run.
TEST(ChangedCells, CellChangedSeesTheCharacterAndTheAttributeOnly) {
    ScreenMemory before{};
    ScreenMemory after = before;
    EXPECT_FALSE(cellChanged(before, after, 80, 25));
    after[cellOffset(80, 25)] = 'A';
    EXPECT_TRUE(cellChanged(before, after, 80, 25));
    EXPECT_FALSE(cellChanged(before, after, 79, 25));
    // Starts again from equal screens, so that the attribute is the only difference when the first
    // cell is asked about.
    after = before;
    after[cellOffset(1, 1) + 1] = 0x07;
    EXPECT_TRUE(cellChanged(before, after, 1, 1));
}
