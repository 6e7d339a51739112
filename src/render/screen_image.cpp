// SPDX-License-Identifier: GPL-2.0-or-later
#include "render/screen_image.h"

#include "console/attribute.h"
#include "render/vga_font.h"

namespace {

// The line-graphics codes, whose ninth pixel column repeats the eighth so that lines and
// blocks join their neighbours; every other glyph has a blank ninth column.
constexpr int FIRST_LINE_GRAPHIC = 192;
constexpr int LAST_LINE_GRAPHIC = 223;
// Scan lines count from 0 to 15 within a cell, so the underline sits just above the cell's last
// line.
constexpr int CURSOR_FIRST_LINE = 13;
constexpr int CURSOR_LAST_LINE = 14;

} // namespace

// Widens the font's eight bits to nine by shifting left and filling bit 0. A glyph line of 0x81
// becomes 0x102 for code 65, but 0x103 for code 196, which repeats the eighth column.
unsigned cellLinePixels(std::uint8_t character, int scanLine, bool cursorHere) {
    // The cursor replaces the glyph on these lines: all nine bits are set, so the full width takes
    // the foreground colour.
    if (cursorHere && scanLine >= CURSOR_FIRST_LINE && scanLine <= CURSOR_LAST_LINE) {
        return 0x1FF;
    }
    const unsigned glyphLine = VGA_FONT[character][static_cast<std::size_t>(scanLine)];
    const bool repeatsEighth = character >= FIRST_LINE_GRAPHIC && character <= LAST_LINE_GRAPHIC;
    return (glyphLine << 1) | (repeatsEighth ? glyphLine & 1 : 0);
}

namespace {

// Shared by the full and the partial render. It does not check its bounds: rows must lie in 1..25,
// and the image must already hold the whole screen, as offsets count from the screen's top and not
// from firstRow.
void drawRows(const ScreenMemory& memory, std::optional<CursorCell> visibleCursor, int firstRow,
              int lastRow, RgbImage& image) {
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            const std::size_t offset = cellOffset(column, row);
            const std::uint8_t character = memory[offset];
            const std::uint8_t attribute = memory[offset + 1];
            const RgbColor foreground =
                VGA_PALETTE[static_cast<std::size_t>(foregroundOf(attribute))];
            const RgbColor background =
                VGA_PALETTE[static_cast<std::size_t>(backgroundOf(attribute))];
            const bool cursorHere =
                visibleCursor && visibleCursor->column == column && visibleCursor->row == row;
            for (int scanLine = 0; scanLine < CELL_HEIGHT_PX; ++scanLine) {
                const unsigned pixels = cellLinePixels(character, scanLine, cursorHere);
                const int yPx = (row - 1) * CELL_HEIGHT_PX + scanLine;
                const auto leftPx = static_cast<std::size_t>(column - 1) * CELL_WIDTH_PX;
                std::uint8_t* out = image.rgb.data() +
                                    (static_cast<std::size_t>(yPx) * SCREEN_WIDTH_PX + leftPx) * 3;
                for (int xPx = 0; xPx < CELL_WIDTH_PX; ++xPx) {
                    // Bit 8 is the leftmost pixel, so the shift runs from 8 down to 0.
                    const bool set = (pixels >> (CELL_WIDTH_PX - 1 - xPx)) & 1;
                    const RgbColor color = set ? foreground : background;
                    *out++ = color.red;
                    *out++ = color.green;
                    *out++ = color.blue;
                }
            }
        }
    }
}

// Turns the hidden flag into an empty optional, the form in which drawRows takes a cursor that is
// not to be drawn.
std::optional<CursorCell> visibleCursorOf(const ScreenState& screen) {
    if (screen.cursorHidden) {
        return std::nullopt;
    }
    return CursorCell{screen.cursorColumn, screen.cursorRow};
}

} // namespace

RgbImage renderScreen(const ScreenMemory& memory, std::optional<CursorCell> visibleCursor) {
    RgbImage image{SCREEN_WIDTH_PX, SCREEN_HEIGHT_PX,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(SCREEN_WIDTH_PX) *
                                             SCREEN_HEIGHT_PX * 3)};
    drawRows(memory, visibleCursor, 1, SCREEN_ROWS, image);
    return image;
}

RgbImage renderScreen(const ScreenState& screen) {
    return renderScreen(screen.cells, visibleCursorOf(screen));
}

// When the cursor moves, both its old and new rows need redrawing, since the old underline stays
// in the image until its row is drawn again.
void renderRows(const ScreenState& screen, int firstRow, int lastRow, RgbImage& image) {
    drawRows(screen.cells, visibleCursorOf(screen), firstRow, lastRow, image);
}
