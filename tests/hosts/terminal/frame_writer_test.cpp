// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/attribute.h"
#include "console/cp437.h"
#include "console/vga_palette.h"
#include "hosts/terminal/emulated_terminal.h"
#include "hosts/terminal/frame_writer.h"
#include "hosts/terminal/terminal_shows.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>

namespace {

using namespace std::string_literals;

constexpr TerminalSize CONSOLE_SIZE{SCREEN_COLUMNS, SCREEN_ROWS};
// Light grey on black, the pen that the first drawing of greyFrame leaves behind. The exact-byte
// tests rely on it: a changed cell in GREY needs no colour sequence.
const std::uint8_t GREY = makeAttribute(7, 0);

// The cursor starts hidden, so the byte strings expected from later updates hold no cursor
// sequences unless a test shows it.
ScreenState greyFrame() {
    ScreenState frame;
    frame.cells = filledScreen(' ', GREY);
    frame.cursorHidden = true;
    return frame;
}

// A shiftCellsMax of 0 is a terminal without the sequences that move cells along a row; the writer
// then writes the changed cells instead.
struct Setting {
    ColorMode mode;
    TerminalSize size;
    int shiftCellsMax = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Setting.
void PrintTo(const Setting& setting, std::ostream* out) {
    *out << (setting.mode == ColorMode::TrueColor ? "24-bit colour, " : "16 colours, ")
         << setting.size.columns << " x " << setting.size.rows;
    if (setting.shiftCellsMax > 0) {
        *out << ", shifts up to " << setting.shiftCellsMax;
    }
}

// The cells first..last of a row moved by `cells` (left when positive), the cells left
// behind given `fresh`.
void shiftCells(ScreenMemory& cells, int row, RowShift shift, std::uint8_t fresh) {
    // The sources are read from a copy. In place, a move to the right by two would put column 2
    // into column 4 and then copy that same cell on into column 6.
    const ScreenMemory before = cells;
    // With {2, 79, 1}, column 2 takes column 3 and column 78 takes column 79. Column 79 would take
    // 80, which is outside the run, so it gets `fresh`.
    for (int column = shift.first; column <= shift.last; ++column) {
        const int source = column + shift.cells;
        if (source >= shift.first && source <= shift.last) {
            const std::size_t from = cellOffset(source, row);
            putCell(cells, column, row, before[from], before[from + 1]);
        } else {
            // The fresh character keeps the attribute the column had before, so a coloured band
            // stays in its place.
            putCell(cells, column, row, fresh, before[cellOffset(column, row) + 1]);
        }
    }
}

class FrameWriterOnTerminal : public testing::TestWithParam<Setting> {};

// Random frames, from a few cells to all of them changing, runs of a row moving along it,
// the cursor moving, showing and hiding: after every update the emulator shows exactly the
// frame, and every update is empty or one synchronized block.
TEST_P(FrameWriterOnTerminal, ShowsEveryFrameExactly) {
    const Setting setting = GetParam();
    EmulatedTerminal terminal(setting.size.columns, setting.size.rows);
    FrameWriter writer(setting.mode, {}, setting.shiftCellsMax);
    // A fixed seed repeats the same frames on each run of one build. C++ leaves the order in which
    // arguments are evaluated open, so another compiler may draw other frames.
    std::mt19937 random(2026);
    // Gives 0 to n - 1, and n must be above zero. Columns and rows count from 1, hence the + 1
    // where they are drawn.
    const auto below = [&random](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    // 2000 is 80 × 25, though some draws hit the same cell twice. With 0, a step may change just
    // the cursor, move a run, or do nothing.
    const int changedCells[] = {0, 1, 2, 7, 80, 2000};

    ScreenState frame = greyFrame();
    for (int step = 0; step < 150; ++step) {
        const int changes = changedCells[below(std::size(changedCells))];
        for (int change = 0; change < changes; ++change) {
            putCell(frame.cells, below(SCREEN_COLUMNS) + 1, below(SCREEN_ROWS) + 1,
                    static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256)));
        }
        if (below(2) == 0) {
            const int first = below(SCREEN_COLUMNS) + 1;
            // Keeps the run on the row: from column 80 the draw is below(1), which is 0, so the
            // run is that one cell.
            const int last = first + below(SCREEN_COLUMNS - first + 1);
            // At least one cell in either direction, as a move by 0 would change nothing.
            const int cells = (below(ROW_SHIFT_CELLS_MAX) + 1) * (below(2) == 0 ? 1 : -1);
            // The writer is not told of the move; it gets the finished frame and has to find the
            // moved run by comparison.
            shiftCells(frame.cells, below(SCREEN_ROWS) + 1, {first, last, cells},
                       static_cast<std::uint8_t>(below(256)));
        }
        if (below(4) == 0) {
            frame.cursorHidden = !frame.cursorHidden;
        }
        if (below(3) == 0) {
            frame.cursorColumn = below(SCREEN_COLUMNS) + 1;
            frame.cursorRow = below(SCREEN_ROWS) + 1;
        }
        // An update is the difference from what this writer wrote before, so the writer and the
        // emulator must go through the steps together. Leaving one update unfed would make the
        // later ones wrong.
        const std::string update = writer.update(frame, setting.size);
        // A step that changes nothing gives an empty string, without the block's begin and end.
        if (!update.empty()) {
            EXPECT_EQ(update.find(SYNC_BEGIN), 0u);
            EXPECT_EQ(update.find(SYNC_BEGIN, 1), std::string::npos);
            EXPECT_EQ(update.rfind(SYNC_END), update.size() - SYNC_END.size());
        }
        terminal.feed(update);
        expectShows(terminal, frame, setting.size);
        // expectShows may record a failure without ending the test. Stopping here names the first
        // bad step; later ones build on the same emulator and would mostly repeat it.
        if (testing::Test::HasFailure()) {
            FAIL() << "at step " << step;
        }
    }
    // The same frame a second time has to cost nothing.
    EXPECT_EQ(writer.update(frame, setting.size), "");
}

// The last number, where given, is shiftCellsMax. 100 x 30 leaves an even margin around the frame,
// while 81 x 26 has one spare column and row that cannot be split evenly.
INSTANTIATE_TEST_SUITE_P(Settings, FrameWriterOnTerminal,
                         testing::Values(Setting{ColorMode::TrueColor, {80, 25}},
                                         Setting{ColorMode::SixteenColors, {80, 25}},
                                         Setting{ColorMode::TrueColor, {100, 30}},
                                         Setting{ColorMode::SixteenColors, {81, 26}},
                                         Setting{ColorMode::TrueColor, {80, 25}, 4},
                                         Setting{ColorMode::SixteenColors, {100, 30}, 4},
                                         Setting{ColorMode::TrueColor, {81, 26}, 1}));

// After a first full drawing of grey blanks (which leaves the cursor waiting to wrap in
// the last cell), each change and the exact bytes it takes.
TEST(FrameWriter, WritesOnlyWhatChanged) {
    const std::string BEGIN(SYNC_BEGIN);
    const std::string END(SYNC_END);
    // Cells are given column first, the sequences name the row first: {10, 5} is "5;10H". Writing
    // X at column 10 leaves the cursor at 11, so three steps right reach 14. For the cell below,
    // one down and one left take six bytes against seven for "6;10H" with its escape. In 100 x 30
    // the margins are (100 - 80) / 2 = 10 and (30 - 25) / 2 = 2, so cell 1, 1 is at row 3, column
    // 11.
    const struct {
        const char* what;
        TerminalSize size;
        std::vector<std::tuple<int, int, std::uint8_t, std::uint8_t>> cells;
        std::string expected;
    } cases[] = {
        {"nothing", CONSOLE_SIZE, {}, ""},
        {"a cell changed back to what it was", CONSOLE_SIZE, {{10, 5, ' ', GREY}}, ""},
        {"one cell", CONSOLE_SIZE, {{10, 5, 'X', GREY}}, BEGIN + "\x1b[5;10HX" + END},
        {"neighbours, one move",
         CONSOLE_SIZE,
         {{10, 5, 'X', GREY}, {11, 5, 'Y', GREY}},
         BEGIN + "\x1b[5;10HXY" + END},
        {"a gap on the row",
         CONSOLE_SIZE,
         {{10, 5, 'X', GREY}, {14, 5, 'Y', GREY}},
         BEGIN + "\x1b[5;10HX\x1b[3CY" + END},
        {"the row below, moved by the shorter way",
         CONSOLE_SIZE,
         {{10, 5, 'X', GREY}, {10, 6, 'Y', GREY}},
         BEGIN + "\x1b[5;10HX\x1b[B\x1b[DY" + END},
        {"back to the row's start",
         CONSOLE_SIZE,
         {{10, 5, 'X', GREY}, {1, 6, 'Y', GREY}},
         BEGIN + "\x1b[5;10HX\x1b[6HY" + END},
        {"colour only where it changes",
         CONSOLE_SIZE,
         {{10, 5, 'X', makeAttribute(14, 0)},
          {11, 5, 'Y', makeAttribute(14, 0)},
          {12, 5, 'Z', GREY}},
         BEGIN + "\x1b[5;10H\x1b[93mXY\x1b[37mZ" + END},
        {"a block glyph", CONSOLE_SIZE, {{1, 1, 219, GREY}}, BEGIN + "\x1b[H\xE2\x96\x88" + END},
        {"centred on a larger terminal",
         {100, 30},
         {{1, 1, 'X', GREY}},
         BEGIN + "\x1b[3;11HX" + END},
    };
    for (const auto& c : cases) {
        // A new writer for each case, so that no pen or cursor position carries over from the one
        // before.
        FrameWriter writer(ColorMode::SixteenColors);
        ScreenState frame = greyFrame();
        // The first drawing is discarded; it is needed so that the next update has a known screen,
        // pen and cursor to start from.
        writer.update(frame, c.size);
        for (const auto& [column, row, character, attribute] : c.cells) {
            putCell(frame.cells, column, row, character, attribute);
        }
        EXPECT_EQ(writer.update(frame, c.size), c.expected) << c.what;
    }
}

// A scroller's row of letters, blue on light grey in columns 2..79 of row 24, moved along
// its row: the exact bytes, and what the emulator shows after them.
TEST(FrameWriter, MovesARowWhoseCellsMovedAlongIt) {
    const std::uint8_t BAND = makeAttribute(1, 7);
    const std::string BEGIN(SYNC_BEGIN);
    const std::string END(SYNC_END);
    // The letter of column n is at index n - 2. Neighbours differ, so a move by one or two cells
    // changes all the cells of the band.
    std::string letters;
    for (int column = 2; column <= 79; ++column) {
        letters += static_cast<char>('A' + column % 26);
    }
    // The row after a move left by one, written out cell by cell: the first letter is gone and z
    // comes in at column 79.
    const std::string allWritten = BEGIN + "\x1b[24;2H\x1b[34;47m" + letters.substr(1) + "z" + END;
    // Deleting at column 2 also pulls column 80 into 79. Going 77 to the right reaches 79, where
    // the insertion pushes that cell back to 80 and leaves room for z. To the right, the deletion
    // at 78 comes first, as inserting first would push column 80 off the edge. In the runs up to
    // column 80 the z lands on a grey cell, so it needs no colour.
    const struct {
        const char* what;
        TerminalSize size;
        int shiftCellsMax;
        RowShift shift;
        std::string expected;
        // Last in the struct, so that a case can leave it out and get z.
        std::uint8_t fresh = 'z';
    } cases[] = {
        {"left by one: deleted at the run's start, inserted at its end",
         CONSOLE_SIZE,
         4,
         {2, 79, 1},
         BEGIN + "\x1b[24;2H\x1b[P\x1b[77C\x1b[@\x1b[34;47mz" + END},
        {"right by two: deleted at the run's end first",
         CONSOLE_SIZE,
         4,
         {2, 79, -2},
         BEGIN + "\x1b[24;78H\x1b[2P\r\x1b[C\x1b[2@\x1b[34;47mzz" + END},
        {"to the terminal's right edge, nothing beyond to bring back",
         CONSOLE_SIZE,
         4,
         {2, 80, 1},
         BEGIN + "\x1b[24;2H\x1b[P\x1b[78Cz" + END},
        {"centred: the rest of the terminal's row comes back",
         {100, 30},
         4,
         {2, 80, 1},
         BEGIN + "\x1b[26;12H\x1b[P\x1b[78C\x1b[@z" + END},
        {"a terminal without the sequences", CONSOLE_SIZE, 0, {2, 79, 1}, allWritten},
        {"farther than the terminal moves at once",
         CONSOLE_SIZE,
         1,
         {2, 79, 2},
         BEGIN + "\x1b[24;2H\x1b[34;47m" + letters.substr(2) + "zz" + END},
        {"a blank comes in, written: the terminal's blank has the current pen's colours",
         CONSOLE_SIZE,
         4,
         {2, 79, 1},
         BEGIN + "\x1b[24;2H\x1b[P\x1b[77C\x1b[@\x1b[34;47m " + END,
         ' '},
        {"a short run goes as its cells",
         CONSOLE_SIZE,
         4,
         {10, 13, 1},
         BEGIN + "\x1b[24;10H\x1b[34;47m" + letters.substr(9, 3) + "z" + END},
    };
    for (const auto& c : cases) {
        FrameWriter writer(ColorMode::SixteenColors, {}, c.shiftCellsMax);
        EmulatedTerminal terminal(c.size.columns, c.size.rows);
        ScreenState frame = greyFrame();
        for (int column = 2; column <= 79; ++column) {
            putCell(frame.cells, column, 24,
                    static_cast<std::uint8_t>(letters[static_cast<std::size_t>(column - 2)]), BAND);
        }
        // The emulator must hold the band before the second update, whose sequences move cells
        // that are already on its screen.
        terminal.feed(writer.update(frame, c.size));
        shiftCells(frame.cells, 24, c.shift, c.fresh);
        const std::string update = writer.update(frame, c.size);
        // The bytes show which way the writer chose, and the emulator then shows that this way
        // gives the right picture, including the cells outside the run.
        EXPECT_EQ(update, c.expected) << c.what;
        terminal.feed(update);
        expectShows(terminal, frame, c.size);
    }
}

// One writer goes through all the steps, so each expected string depends on the state the step
// before left.
TEST(FrameWriter, ShowsTheCursorAndHidesItWhileWriting) {
    FrameWriter writer(ColorMode::SixteenColors);
    ScreenState frame = greyFrame();
    writer.update(frame, CONSOLE_SIZE);

    frame.cursorHidden = false;
    frame.cursorColumn = 1;
    frame.cursorRow = 25;
    // Column 1 is the default in the move, hence "25H" without a column. The cursor is moved
    // before it is shown.
    EXPECT_EQ(writer.update(frame, CONSOLE_SIZE),
              std::string(SYNC_BEGIN) + "\x1b[25H\x1b[?25h" + std::string(SYNC_END));
    EXPECT_EQ(writer.update(frame, CONSOLE_SIZE), "");

    // With the cursor showing, a cell elsewhere costs more: hide, move and write, go back to the
    // cursor's place, show again.
    putCell(frame.cells, 10, 5, 'X', GREY);
    EXPECT_EQ(writer.update(frame, CONSOLE_SIZE), std::string(SYNC_BEGIN) +
                                                      "\x1b[?25l\x1b[5;10HX\x1b[25H\x1b[?25h" +
                                                      std::string(SYNC_END));

    // Hiding needs no move, since the position of a hidden cursor cannot be seen.
    frame.cursorHidden = true;
    EXPECT_EQ(writer.update(frame, CONSOLE_SIZE),
              std::string(SYNC_BEGIN) + "\x1b[?25l" + std::string(SYNC_END));
}

// A shell drew over the screen while the intro was stopped; invalidating redraws all.
TEST(FrameWriter, RedrawsEverythingAfterInvalidate) {
    EmulatedTerminal terminal(80, 25);
    FrameWriter writer(ColorMode::TrueColor);
    ScreenState frame = greyFrame();
    putCell(frame.cells, 40, 12, 'Q', makeAttribute(12, 1, true));
    terminal.feed(writer.update(frame, CONSOLE_SIZE));
    // These bytes bypass the writer, which still takes its last frame to be on the screen.
    terminal.feed("\x1b[0m\x1b[H\x1b[2J$ fg\r\n");
    // The frame has not changed, so without this the next update would be empty and the emulator
    // would keep the shell's text.
    writer.invalidate();
    terminal.feed(writer.update(frame, CONSOLE_SIZE));
    expectShows(terminal, frame, CONSOLE_SIZE);
}

// 80 × 24 is one row short of the frame, so the writer draws a notice of two lines in its place.
TEST(FrameWriter, NoticeOnTooSmallTerminalUntilItIsLargeEnough) {
    EmulatedTerminal terminal(80, 24);
    FrameWriter writer(ColorMode::TrueColor);
    ScreenState frame = greyFrame();
    terminal.feed(writer.update(frame, {80, 24}));
    // Two lines centred in 24 rows start at row 11, counted from 0. The first is 25 cells wide and
    // starts at (80 - 25) / 2 = 27, the second is 32 wide and starts at 24.
    const int top = (24 - 2) / 2;
    EXPECT_EQ(terminal.text(27, top, 26), "This terminal is 80 × 24. ");
    EXPECT_EQ(terminal.text(24, top + 1, 32), "The intro needs 80 × 25 or more.");

    // The intro runs on underneath; the notice stays as it is.
    putCell(frame.cells, 1, 1, 'X', GREY);
    // The notice depends on the terminal's size and not on the cells, so a changed cell gives no
    // output at this size.
    EXPECT_EQ(writer.update(frame, {80, 24}), "");

    // The emulator has to grow before it is fed an update made for 25 rows. The X put in while the
    // notice stood must now show as well.
    terminal.resize(80, 25);
    terminal.feed(writer.update(frame, CONSOLE_SIZE));
    expectShows(terminal, frame, CONSOLE_SIZE);
}

// With one row there is room for the first line of the notice alone, and it is cut after twelve
// cells instead of wrapping.
TEST(FrameWriter, NoticeIsCutToATinyTerminal) {
    EmulatedTerminal terminal(12, 1);
    FrameWriter writer(ColorMode::SixteenColors);
    terminal.feed(writer.update(greyFrame(), {12, 1}));
    EXPECT_EQ(terminal.text(0, 0, 12), "This termina");
}

} // namespace
