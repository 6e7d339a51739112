// SPDX-License-Identifier: GPL-2.0-or-later
#include "opening_record.h"

#include <array>
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

namespace {

using Cell = std::pair<int, int>; // column, row

// A stretch of blanks on one row, both end columns included. A side that wraps past column 80
// needs two of them, as ring 1's top side does.
struct RowRun {
    int row;
    int firstColumn;
    int lastColumn;
};

struct Ring {
    int left, right, top, bottom;
    std::vector<RowRun> topSide; // where the top side's blanks land, in order
    // Counts writes, not distinct cells, so a corner shared by two sides counts twice: ring 2 has
    // 72 + 24 + 72 + 24 = 192.
    int blanks;
    // Cells that neither the edge wipe nor an earlier ring had blanked. Ring 1 adds only columns
    // 5..76 of row 24, which makes 72.
    int newlyBlanked;
};

// From ring 2 on, the top side runs along the row where the ring before left the cursor, which can
// be one above the ring's own top: ring 3 writes its top side on row 1, but its right side starts
// on row 2. Ring 1 starts at column 78 of row 24 and wraps to row 25, 3 + 71 = 74 blanks, as many
// as its bottom side has.
const std::array<Ring, 35> RINGS{{
    {4, 77, 1, 24, {{24, 78, 80}, {25, 1, 71}}, 196, 72},
    {5, 76, 1, 24, {{1, 5, 76}}, 192, 116},
    {6, 75, 2, 23, {{1, 6, 75}}, 184, 112},
    {7, 74, 2, 23, {{2, 7, 74}}, 180, 108},
    {8, 73, 2, 23, {{2, 8, 73}}, 176, 40},
    {9, 72, 3, 22, {{2, 9, 72}}, 168, 102},
    {10, 71, 3, 22, {{3, 10, 71}}, 164, 98},
    {11, 70, 3, 22, {{3, 11, 70}}, 160, 36},
    {12, 69, 4, 21, {{3, 12, 69}}, 152, 92},
    {13, 68, 4, 21, {{4, 13, 68}}, 148, 88},
    {14, 67, 4, 21, {{4, 14, 67}}, 144, 32},
    {15, 66, 5, 20, {{4, 15, 66}}, 136, 82},
    {16, 65, 5, 20, {{5, 16, 65}}, 132, 78},
    {17, 64, 5, 20, {{5, 17, 64}}, 128, 28},
    {18, 63, 6, 19, {{5, 18, 63}}, 120, 72},
    {19, 62, 6, 19, {{6, 19, 62}}, 116, 68},
    {20, 61, 6, 19, {{6, 20, 61}}, 112, 24},
    {21, 60, 7, 18, {{6, 21, 60}}, 104, 62},
    {22, 59, 7, 18, {{7, 22, 59}}, 100, 58},
    {23, 58, 7, 18, {{7, 23, 58}}, 96, 20},
    {24, 57, 8, 17, {{7, 24, 57}}, 88, 52},
    {25, 56, 8, 17, {{8, 25, 56}}, 84, 48},
    {26, 55, 8, 17, {{8, 26, 55}}, 80, 16},
    {27, 54, 9, 16, {{8, 27, 54}}, 72, 42},
    {28, 53, 9, 16, {{9, 28, 53}}, 68, 38},
    {29, 52, 9, 16, {{9, 29, 52}}, 64, 12},
    {30, 51, 10, 15, {{9, 30, 51}}, 56, 32},
    {31, 50, 10, 15, {{10, 31, 50}}, 52, 28},
    {32, 49, 10, 15, {{10, 32, 49}}, 48, 8},
    {33, 48, 11, 14, {{10, 33, 48}}, 40, 22},
    {34, 47, 11, 14, {{11, 34, 47}}, 36, 18},
    {35, 46, 11, 14, {{11, 35, 46}}, 32, 4},
    {36, 45, 12, 13, {{11, 36, 45}}, 24, 12},
    {37, 44, 12, 13, {{12, 37, 44}}, 20, 8},
    {38, 43, 12, 13, {{12, 38, 43}}, 16, 0},
}};

// Every blank of a ring, in the order the sides are written.
std::vector<Cell> ringWrites(const Ring& ring) {
    std::vector<Cell> writes;
    for (const RowRun& run : ring.topSide) {
        for (int column = run.firstColumn; column <= run.lastColumn; ++column) {
            writes.emplace_back(column, run.row);
        }
    }
    // Starts at ring.top, not at the top side's row, because the two differ in every third ring or
    // so.
    for (int row = ring.top; row <= ring.bottom; ++row) {
        writes.emplace_back(ring.right, row);
    }
    // Begins on the corner the right side has just written; the repeat must stay in the list for
    // its size to match ring.blanks.
    for (int column = ring.right; column >= ring.left; --column) {
        writes.emplace_back(column, ring.bottom);
    }
    for (int row = ring.bottom; row >= ring.top; --row) {
        writes.emplace_back(ring.left, row);
    }
    return writes;
}

// The edge wipe: row 25 but its last cell, and rows 1..24 of the four columns on each side.
std::set<Cell> edgeWipeCells() {
    std::set<Cell> cells;
    for (int column = 1; column <= 79; ++column) {
        cells.emplace(column, 25);
    }
    // Together with row 25 this makes 79 + 8 * 24 = 271 cells. Cell (80, 25) is in neither part.
    for (const int column : {1, 2, 3, 4, 77, 78, 79, 80}) {
        for (int row = 1; row <= 24; ++row) {
            cells.emplace(column, row);
        }
    }
    return cells;
}

// Each blanked cell holds a blank in blankAttribute; every other cell its start-up content.
void expectScreen(const ShownScreen& shown, const ScreenState& startup,
                  const std::set<Cell>& blanked, std::uint8_t blankAttribute) {
    // Mismatches are counted over the whole screen but only the first five are described, so that
    // one misplaced side does not flood the log; the total is reported at the end.
    int wrong = 0;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            // The offset is that of the character byte; the attribute byte follows it.
            const std::size_t offset = cellOffset(column, row);
            const bool isBlanked = blanked.count({column, row}) != 0;
            const std::uint8_t character = isBlanked ? ' ' : startup.cells[offset];
            const std::uint8_t attribute = isBlanked ? blankAttribute : startup.cells[offset + 1];
            if (shown.cells[offset] != character || shown.cells[offset + 1] != attribute) {
                if (++wrong <= 5) {
                    ADD_FAILURE() << "at " << shown.atMs << " ms, column " << column << " row "
                                  << row << ": " << int(shown.cells[offset]) << "/"
                                  << int(shown.cells[offset + 1]) << " instead of "
                                  << int(character) << "/" << int(attribute);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "cells wrong at " << shown.atMs << " ms";
}

// The attribute under the cursor at start-up and the one the blanks must then have. They differ
// only when the blink bit, 0x80, is set: 0x9E becomes 0x1E.
struct StartupCase {
    std::uint8_t attributeUnderCursor;
    std::uint8_t blankAttribute; // TextAttr as the console takes it over: blink cleared
};

class SpiralFromStartup : public testing::TestWithParam<StartupCase> {};

// Replays the edge wipe and the rings on a set of cells and compares every shown screen with that
// set. The start-up screen holds letters only, so a cell blanked too early or missed shows up in
// its character, whatever its attribute.
TEST_P(SpiralFromStartup, RingsBlankTheScreenInTheStartupAttribute) {
    const ScreenState startup = markedStartup(GetParam().attributeUnderCursor);
    HeadlessHost host(startup);
    const OpeningRecord record = recordOpening(host);
    ASSERT_GE(record.shows.size(), RINGS.size() + 1);

    // No write waits before the first ring's: the edge wipe shows together with ring 1.
    std::set<Cell> blanked = edgeWipeCells();
    ASSERT_EQ(blanked.size(), 271u);
    for (std::size_t index = 0; index < RINGS.size(); ++index) {
        const Ring& ring = RINGS[index];
        SCOPED_TRACE("ring " + std::to_string(index + 1));
        const std::vector<Cell> writes = ringWrites(ring);
        EXPECT_EQ(static_cast<int>(writes.size()), ring.blanks);
        // The set ignores cells it already holds, so its growth is the number of cells this ring
        // blanks for the first time.
        const std::size_t before = blanked.size();
        blanked.insert(writes.begin(), writes.end());
        EXPECT_EQ(static_cast<int>(blanked.size() - before), ring.newlyBlanked);

        const ShownScreen& shown = record.shows[index];
        // One wait of 20 ms per ring: ring 1 shows at 0 ms and ring 35 at 34 * 20 = 680 ms.
        EXPECT_EQ(shown.atMs, static_cast<std::int64_t>(20 * index));
        EXPECT_TRUE(shown.cursorHidden);
        // The left side ends on (left, top): the next ring's top side starts beside it.
        EXPECT_EQ(shown.cursorColumn, ring.left + 1);
        EXPECT_EQ(shown.cursorRow, ring.top);
        EXPECT_EQ(shown.textAttr, GetParam().blankAttribute);
        expectScreen(shown, startup, blanked, GetParam().blankAttribute);
    }

    // The spiral stops after ring 35, so the next wait is the pause, with all but the
    // screen's last cell blanked and the cursor on column 39 of row 12.
    EXPECT_EQ(blanked.size(), static_cast<std::size_t>(SCREEN_COLUMNS * SCREEN_ROWS - 1));
    EXPECT_EQ(blanked.count({80, 25}), 0u);
    const ShownScreen& pause = record.shows[RINGS.size()];
    // Ring 35's own wait starts at 680 ms and lasts 20 ms. The cursor is still where that ring
    // left it, beside its left column 38.
    EXPECT_EQ(pause.atMs, 700);
    EXPECT_EQ(pause.cursorColumn, 39);
    EXPECT_EQ(pause.cursorRow, 12);
    expectScreen(pause, startup, blanked, GetParam().blankAttribute);
    EXPECT_EQ(record.shows[RINGS.size() + 1].atMs, BOX_START_MS);

    // Nothing later writes the last cell either.
    const ShownScreen& last = record.shows.back();
    EXPECT_EQ(last.characterAt(80, 25), startup.cells[cellOffset(80, 25)]);
    EXPECT_EQ(last.attributeAt(80, 25), startup.cells[cellOffset(80, 25) + 1]);
}

INSTANTIATE_TEST_SUITE_P(Attributes, SpiralFromStartup,
                         testing::Values(StartupCase{0x07, 0x07}, StartupCase{0x9E, 0x1E},
                                         StartupCase{0x47, 0x47}),
                         [](const testing::TestParamInfo<StartupCase>& param) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite; the attribute is printed in decimal, so
                             // 0x9E gives Attribute158.
                             return "Attribute" + std::to_string(param.param.attributeUnderCursor);
                         });

} // namespace
