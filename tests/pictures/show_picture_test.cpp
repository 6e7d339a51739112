// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/text_console.h"
#include "hosts/headless/headless_host.h"
#include "pictures/show_picture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Tests showPicture through a TextConsole on a headless host: where a stream lands for a given
// column and row, what console state it must leave alone, and what happens when the placement is
// off the screen. Each test draws a short handmade stream and then inspects the console's screen
// memory, where a cell is its character followed by its attribute.
TEST(ShowPicture, PlacesTheFirstCellAtTheColumnAndRow) {
    HeadlessHost host;
    TextConsole console(host);
    const std::vector<std::uint8_t> stream{12, 'a', 24, 'b'};
    showPicture(console, stream, 5, 3, static_cast<std::uint16_t>(stream.size()));
    const ScreenMemory& screen = console.screenMemory();
    EXPECT_EQ(screen[cellOffset(5, 3)], 'a');
    EXPECT_EQ(screen[cellOffset(5, 3) + 1], 12);
    EXPECT_EQ(screen[cellOffset(5, 4)], 'b');
    EXPECT_EQ(screen[cellOffset(5, 4) + 1], 12);
}

TEST(ShowPicture, LeavesTextAttrAndTheCursorAlone) {
    HeadlessHost host;
    TextConsole console(host);
    // The cursor and colours are set to values the stream does not use, so any leak from drawing
    // would show.
    console.gotoXY(33, 12);
    console.setTextColor(14);
    console.setTextBackground(1);
    const std::uint8_t textAttr = console.textAttr();
    const std::vector<std::uint8_t> stream{15, 20, 26, 200, 219, 24, 'x'};
    showPicture(console, stream, 1, 1, static_cast<std::uint16_t>(stream.size()));
    // 201 cells reach into row 3; the row code goes on at row 2.
    EXPECT_EQ(console.screenMemory()[cellOffset(1, 2)], 'x');
    EXPECT_EQ(console.textAttr(), textAttr);
    EXPECT_EQ(console.cursorColumn(), 33);
    EXPECT_EQ(console.cursorRow(), 12);
}

TEST(ShowPicture, PlacementOffTheScreenWritesNothing) {
    const std::vector<std::uint8_t> stream{'a'};
    for (const auto& [column, row] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 26}}) {
        HeadlessHost host;
        TextConsole console(host);
        // This has to be a copy: a reference would compare the screen with itself and always
        // match.
        const ScreenMemory before = console.screenMemory();
        showPicture(console, stream, static_cast<std::int16_t>(column),
                    static_cast<std::int16_t>(row), 1);
        EXPECT_EQ(console.screenMemory(), before) << "column " << column << ", row " << row;
    }
}

} // namespace
