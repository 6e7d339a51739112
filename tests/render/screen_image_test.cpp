// SPDX-License-Identifier: GPL-2.0-or-later
#include "render/screen_image.h"
#include "render/vga_font.h"
#include "support/screen_text.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace {

// The VGA's 16 colours as 8-bit levels: 0x00, 0x55, 0xAA and 0xFF.
constexpr std::array<RgbColor, 16> EXPECTED_COLORS{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Black on black, so any other colour in the image comes from the cells or the cursor a test adds.
ScreenMemory blankScreen() {
    return filledScreen(' ', 0x00);
}

// Columns and rows count from 1, pixels within a cell from 0. Pixel 8, 15 of column 80, row 25 is
// 79 * 9 + 8 = 719 across and 24 * 16 + 15 = 399 down, the last pixel of the image.
RgbColor pixel(const RgbImage& image, int column, int row, int xPx, int yPx) {
    return image.at((column - 1) * CELL_WIDTH_PX + xPx, (row - 1) * CELL_HEIGHT_PX + yPx);
}

// Every pixel of the cell: set ones (per lineSet) in foreground, the rest in background.
template <typename Set>
void expectCell(const RgbImage& image, int column, int row, RgbColor foreground,
                RgbColor background, Set isSet) {
    for (int yPx = 0; yPx < CELL_HEIGHT_PX; ++yPx) {
        for (int xPx = 0; xPx < CELL_WIDTH_PX; ++xPx) {
            const RgbColor expected = isSet(xPx, yPx) ? foreground : background;
            // ASSERT_EQ returns from this helper at the first wrong pixel, which spares up to 144
            // messages for one bad cell. The calling test still goes on to its next cell.
            ASSERT_EQ(pixel(image, column, row, xPx, yPx), expected)
                << "pixel " << xPx << ", " << yPx << " of column " << column << ", row " << row;
        }
    }
}

TEST(RenderScreen, IsTheVgaTextModeSize) {
    const RgbImage image = renderScreen(blankScreen(), std::nullopt);
    EXPECT_EQ(image.widthPx, 720);
    EXPECT_EQ(image.heightPx, 400);
    // Three bytes a pixel with no padding between rows, 864000 in all.
    EXPECT_EQ(image.rgb.size(), 720u * 400u * 3u);
}

TEST(RenderScreen, DrawsEachColourAtItsExactValue) {
    ScreenMemory memory = blankScreen();
    for (int color = 0; color < 16; ++color) {
        // A full block in the colour on row 1, a blank on the colour on row 2.
        putCell(memory, color + 1, 1, 219, static_cast<std::uint8_t>(color));
        // The low four attribute bits are the foreground and the next three the background. Colour
        // 12 gives 4 << 4 | 15 = 0x4F, white on red. The mask keeps bit 7, the blink bit, clear,
        // so colours 8 to 15 test backgrounds 0 to 7 a second time.
        putCell(memory, color + 1, 2, ' ', static_cast<std::uint8_t>((color & 7) << 4 | 15));
    }
    const RgbImage image = renderScreen(memory, std::nullopt);
    for (int color = 0; color < 16; ++color) {
        // A full block must show no background and a space no foreground, so these two predicates
        // pin down one colour each.
        const auto all = [](int, int) { return true; };
        const auto none = [](int, int) { return false; };
        expectCell(image, color + 1, 1, EXPECTED_COLORS[static_cast<std::size_t>(color)],
                   EXPECTED_COLORS[0], all);
        expectCell(image, color + 1, 2, EXPECTED_COLORS[15],
                   EXPECTED_COLORS[static_cast<std::size_t>(color & 7)], none);
    }
}

TEST(RenderScreen, HalfBlocksFillTheirHalfAcrossAllNineColumns) {
    ScreenMemory memory = blankScreen();
    // The two half blocks sit in opposite corners of the screen, so this also covers the first and
    // the last cell. 0x1E is colour 14 on 1, and 0x4F is 15 on 4.
    putCell(memory, 80, 25, 220, 0x1E);
    putCell(memory, 1, 1, 223, 0x4F);
    const RgbImage image = renderScreen(memory, std::nullopt);
    // The VGA splits the cell unevenly: nine scan lines below, seven above.
    expectCell(image, 80, 25, EXPECTED_COLORS[14], EXPECTED_COLORS[1],
               [](int, int yPx) { return yPx >= 7; });
    // The predicate ignores xPx, so the ninth pixel column must be filled like the other eight.
    expectCell(image, 1, 1, EXPECTED_COLORS[15], EXPECTED_COLORS[4],
               [](int, int yPx) { return yPx < 7; });
}

TEST(RenderScreen, LineGraphicsRepeatTheEighthColumnInTheNinth) {
    ScreenMemory memory = blankScreen();
    putCell(memory, 10, 5, 196, 0x07); // horizontal line, on scan line 7 of the VGA font
    putCell(memory, 11, 5, 221, 0x07); // left half block: its eighth column is blank
    const RgbImage image = renderScreen(memory, std::nullopt);
    expectCell(image, 10, 5, EXPECTED_COLORS[7], EXPECTED_COLORS[0],
               [](int, int yPx) { return yPx == 7; });
    // The ninth column copies the eighth, which is blank here. A renderer that filled the ninth
    // column for all line-graphics codes would pass the check above and fail this one.
    expectCell(image, 11, 5, EXPECTED_COLORS[7], EXPECTED_COLORS[0],
               [](int xPx, int) { return xPx < 4; });
}

TEST(RenderScreen, OtherCodesHaveABlankNinthColumn) {
    ScreenMemory memory = blankScreen();
    // The dark shade, 178: scan lines alternate 11011101 and 01110111, both ending in a set
    // pixel; it lies outside the line-graphics codes.
    putCell(memory, 3, 3, 178, 0x0A);
    const RgbImage image = renderScreen(memory, std::nullopt);
    expectCell(image, 3, 3, EXPECTED_COLORS[10], EXPECTED_COLORS[0], [](int xPx, int yPx) {
        const unsigned line = yPx % 2 == 0 ? 0xDD : 0x77;
        // Bit 7 is the leftmost pixel, so xPx 0 reads bit 7 and xPx 7 reads bit 0. The test for
        // xPx < 8 comes first because the ninth column would otherwise shift by -1, which is
        // undefined.
        return xPx < 8 && ((line >> (7 - xPx)) & 1) != 0;
    });
}

TEST(RenderScreen, BlinkingCellShowsItsVisiblePhaseOnItsBackground) {
    ScreenMemory memory = blankScreen();
    // 0x9E is the blink bit, background 1 and foreground 14. Were bit 7 taken as part of the
    // background, the cell would show colour 9 instead of 1.
    putCell(memory, 2, 2, 219, 0x9E);
    putCell(memory, 3, 2, ' ', 0x9E);
    const RgbImage image = renderScreen(memory, std::nullopt);
    expectCell(image, 2, 2, EXPECTED_COLORS[14], EXPECTED_COLORS[1], [](int, int) { return true; });
    expectCell(image, 3, 2, EXPECTED_COLORS[14], EXPECTED_COLORS[1],
               [](int, int) { return false; });
}

TEST(RenderScreen, VisibleCursorUnderlinesItsCellInTheForeground) {
    ScreenMemory memory = blankScreen();
    putCell(memory, 40, 12, ' ', 0x2C);
    // Two scan lines, counted from 0, across all nine pixel columns. The cell holds a space, so
    // whatever foreground appears in it is the cursor's.
    const auto underline = [](int, int yPx) { return yPx == 13 || yPx == 14; };
    const auto none = [](int, int) { return false; };
    const RgbImage shown = renderScreen(memory, CursorCell{40, 12});
    expectCell(shown, 40, 12, EXPECTED_COLORS[12], EXPECTED_COLORS[2], underline);
    // The cell to the right must stay black, so the underline may not run past its own cell.
    expectCell(shown, 41, 12, EXPECTED_COLORS[0], EXPECTED_COLORS[0], none);
    const RgbImage hidden = renderScreen(memory, std::nullopt);
    expectCell(hidden, 40, 12, EXPECTED_COLORS[12], EXPECTED_COLORS[2], none);
}

// Rows drawn into the image of another screen: those rows as the whole screen's rendering
// has them, the rest as they were, the cursor on a row drawn among them.
TEST(RenderRows, DrawsTheRowsGivenAsTheWholeScreenAndNoOther) {
    ScreenState before;
    before.cells = filledScreen('a', 0x1E);
    before.cursorHidden = true;
    // Copied before the edits, so the two states differ just in the three cells and the cursor set
    // below.
    ScreenState after = before;
    // Row 3 changes in the state but lies outside the rows drawn. It must keep its old look in the
    // image, which shows that renderRows leaves it alone.
    putCell(after.cells, 5, 3, 'b', 0x4F);
    putCell(after.cells, 79, 24, 'c', 0x70);
    putCell(after.cells, 1, 25, 'd', 0x07);
    // The cursor is hidden in the first state and shown on row 24 in the second, so row 24 matches
    // the whole rendering only if renderRows draws the cursor as well.
    after.cursorHidden = false;
    after.cursorColumn = 2;
    after.cursorRow = 24;

    RgbImage image = renderScreen(before);
    // Both bounds are inclusive and count from 1: rows 24 and 25 are redrawn over the first
    // state's image.
    renderRows(after, 24, 25, image);
    const RgbImage whole = renderScreen(after);
    const RgbImage old = renderScreen(before);
    // One text row is 720 * 16 * 3 = 34560 bytes, so row 24 runs from byte 794880 up to 829440.
    const auto rowBytes = static_cast<std::size_t>(SCREEN_WIDTH_PX) * CELL_HEIGHT_PX * 3;
    const auto rowOf = [rowBytes](const RgbImage& of, int row) {
        // The parentheses matter: with braces the deduced type would be a vector holding the two
        // iterators, not the bytes between them.
        return std::vector(of.rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes) * (row - 1),
                           of.rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes) * row);
    };
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        EXPECT_EQ(rowOf(image, row), rowOf(row >= 24 ? whole : old, row)) << "row " << row;
    }
}

TEST(RenderScreen, DrawsEveryCodeAsItsGlyphInTheFontTable) {
    // Each code appears in several cells, each time in another pair of colours.
    ScreenMemory memory;
    // The screen's 2000 cells run through the 256 codes almost eight times: codes 0 to 207 appear
    // eight times, the others seven. The background goes up by one with each run.
    for (std::size_t cell = 0; cell < SCREEN_BYTES / 2; ++cell) {
        const auto background = static_cast<std::uint8_t>(cell / 256 % 8);
        memory[cell * 2] = static_cast<std::uint8_t>(cell % 256);
        // Cell 600 holds code 88 with background 2 and foreground 13, attribute 0x2D. The
        // background stays below 8, so no cell blinks, and the foreground lies between 8 and 15,
        // so the two always differ.
        memory[cell * 2 + 1] = static_cast<std::uint8_t>(background << 4 | (15 - background));
    }
    const RgbImage image = renderScreen(memory, std::nullopt);
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            const std::uint8_t code = memory[cellOffset(column, row)];
            // No mask is needed after the shift, because the loop above leaves bit 7 clear.
            const std::size_t background = memory[cellOffset(column, row) + 1] >> 4;
            const auto& glyph = VGA_FONT[code];
            const bool lineGraphic = code >= 192 && code <= 223;
            expectCell(image, column, row, EXPECTED_COLORS[15 - background],
                       EXPECTED_COLORS[background], [&](int xPx, int yPx) {
                           // The ninth pixel column shows glyph column 7 for codes 192 to 223. For
                           // the others -1 stands for a column that is always background.
                           const int glyphColumn = xPx < 8 ? xPx : lineGraphic ? 7 : -1;
                           return glyphColumn >= 0 &&
                                  ((glyph[static_cast<std::size_t>(yPx)] >> (7 - glyphColumn)) &
                                   1) != 0;
                       });
        }
    }
}

TEST(VgaFont, EveryCodeButTheBlanksHasAGlyph) {
    for (int code = 0; code < 256; ++code) {
        const auto& glyph = VGA_FONT[static_cast<std::size_t>(code)];
        const bool empty =
            std::all_of(glyph.begin(), glyph.end(), [](auto line) { return line == 0; });
        const bool blank = code == 0 || code == ' ' || code == 255;
        // Comparing the two flags fails both ways: for a code that lost its glyph, and for one of
        // the three blanks that gained pixels.
        EXPECT_EQ(empty, blank) << "code " << code;
    }
}

// A glyph drawn by hand: sixteen rows of eight pixels, '#' set and '.' clear.
std::array<std::uint8_t, 16> picture(std::string_view rows) {
    std::array<std::uint8_t, 16> glyph{};
    std::size_t line = 0;
    // A step of 9 skips eight pixels and the newline after them, so a full picture has 16 * 9 =
    // 144 characters.
    for (std::size_t start = 0; start < rows.size(); start += 9, ++line) {
        for (const char pixel : rows.substr(start, 8)) {
            // Each pixel is shifted in from the right, which leaves the first one in bit 7:
            // "#######." becomes 0xFE and "..####.." becomes 0x3C. A seventeenth line makes at()
            // throw.
            glyph.at(line) = static_cast<std::uint8_t>(glyph.at(line) << 1 | (pixel == '#'));
        }
    }
    // Catches a picture with too few lines, which would otherwise pass as a glyph with blank lines
    // at its foot.
    EXPECT_EQ(line, glyph.size());
    return glyph;
}

// A character code with its glyph in the form picture() reads: each line eight characters and a
// newline.
struct RomGlyph {
    std::uint8_t code;
    std::string_view rows;
};

// The glyphs of the VGA's ROM that the intro's screens depend on: the half blocks that the
// frame and the pictures are made of, and the four where the console font departs from it.
const std::array<RomGlyph, 6> ROM_GLYPHS{{
    {220, "........\n........\n........\n........\n........\n........\n........\n"
          "########\n########\n########\n########\n########\n########\n########\n"
          "########\n########\n"},
    {223, "########\n########\n########\n########\n########\n########\n########\n"
          "........\n........\n........\n........\n........\n........\n........\n"
          "........\n........\n"},
    {'-', "........\n........\n........\n........\n........\n........\n........\n"
          "#######.\n........\n........\n........\n........\n........\n........\n"
          "........\n........\n"},
    {'0', "........\n........\n..####..\n.##..##.\n##....##\n##....##\n##.##.##\n"
          "##.##.##\n##....##\n##....##\n.##..##.\n..####..\n........\n........\n"
          "........\n........\n"},
    {'@', "........\n........\n........\n.#####..\n##...##.\n##...##.\n##.####.\n"
          "##.####.\n##.####.\n##.###..\n##......\n.#####..\n........\n........\n"
          "........\n........\n"},
    {244, "........\n........\n....###.\n...##.##\n...##.##\n...##...\n...##...\n"
          "...##...\n...##...\n...##...\n...##...\n...##...\n...##...\n...##...\n"
          "...##...\n...##...\n"},
}};

TEST(VgaFont, HasTheRomGlyphs) {
    for (const RomGlyph& rom : ROM_GLYPHS) {
        // int{} makes the message print the code as a number; a std::uint8_t would be streamed as
        // a character.
        EXPECT_EQ(VGA_FONT[rom.code], picture(rom.rows)) << "code " << int{rom.code};
    }
}

} // namespace
