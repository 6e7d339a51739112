// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/scaled_screen.h"

#include "console/attribute.h"
#include "console/changed_cells.h"
#include "render/screen_image.h"

#include <algorithm>

namespace {

// The picture's pixel under the centre of each of a span's pixels, and where each cell of
// cellPx picture pixels begins in it.
template <std::size_t CELLS>
std::vector<int> pictureUnder(int spanPx, int pictureSpanPx, int cellPx,
                              std::array<int, CELLS + 1>& cellStartPx) {
    std::vector<int> picture(static_cast<std::size_t>(spanPx));
    for (int at = 0; at < spanPx; ++at) {
        // A pixel's centre lies at (at + 0.5) / spanPx of the span; doubling both sides keeps this
        // in integers. With 1440 pixels over 720, pixels 0 and 1 show picture pixel 0, and 2 and 3
        // show 1.
        picture[static_cast<std::size_t>(at)] = (2 * at + 1) * pictureSpanPx / (2 * spanPx);
    }
    // The entries of picture never decrease, so a binary search finds each cell's first pixel. The
    // extra entry at CELLS closes the last cell, so a cell ends where the next begins, without gap
    // or overlap; in a very small span two entries may be equal and that cell gets no pixels.
    for (std::size_t cell = 0; cell <= CELLS; ++cell) {
        const int firstPicturePx = static_cast<int>(cell) * cellPx;
        cellStartPx[cell] = static_cast<int>(
            std::lower_bound(picture.begin(), picture.end(), firstPicturePx) - picture.begin());
    }
    return picture;
}

} // namespace

// Switches to a new target: rebuilds the lookup tables for its size, blackens all of it and
// repaints the last screen, if there was one. target_ keeps the pixel pointer for later draws, so
// that memory must stay valid until the next call.
void ScaledScreen::drawOn(const WindowPixels& target) {
    target_ = target;
    viewport_ = fitFourByThree(target.widthPx, target.heightPx);
    pictureXPx_ = pictureUnder<SCREEN_COLUMNS>(viewport_.widthPx, SCREEN_WIDTH_PX, CELL_WIDTH_PX,
                                               cellLeftPx_);
    pictureYPx_ =
        pictureUnder<SCREEN_ROWS>(viewport_.heightPx, SCREEN_HEIGHT_PX, CELL_HEIGHT_PX, cellTopPx_);
    for (int yPx = 0; yPx < target.heightPx; ++yPx) {
        // pitchPx counts 32-bit pixels, not bytes, and may exceed the width.
        std::uint32_t* line = target.pixels + static_cast<std::ptrdiff_t>(yPx) * target.pitchPx;
        std::fill(line, line + target.widthPx, target.black);
    }
    if (drawn_) {
        for (int row = 1; row <= SCREEN_ROWS; ++row) {
            for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
                drawCell(*drawn_, column, row);
            }
        }
    }
}

// Paints what differs from drawn_ and returns one rectangle a run, in target pixels; an unchanged
// screen returns none. drawOn must have come first, as it sets the target and the tables.
std::vector<PixelRect> ScaledScreen::draw(const ScreenState& screen) {
    std::vector<PixelRect> changed;
    const auto drawRun = [&](int row, int firstColumn, int lastColumn) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            drawCell(screen, column, row);
        }
        const int left = cellLeftPx_[static_cast<std::size_t>(firstColumn - 1)];
        // The 1-based lastColumn, used as a 0-based index, names the following cell, whose left
        // edge is this run's right edge: columns 3 to 5 use entries 2 and 5.
        const int right = cellLeftPx_[static_cast<std::size_t>(lastColumn)];
        const int top = cellTopPx_[static_cast<std::size_t>(row - 1)];
        const int bottom = cellTopPx_[static_cast<std::size_t>(row)];
        changed.push_back({viewport_.xPx + left, viewport_.yPx + top, right - left, bottom - top});
    };
    if (drawn_) {
        forEachChangedRun(*drawn_, screen, drawRun);
    } else {
        for (int row = 1; row <= SCREEN_ROWS; ++row) {
            drawRun(row, 1, SCREEN_COLUMNS);
        }
    }
    // Remembered only after the comparison above, which needs the old screen.
    drawn_ = screen;
    return changed;
}

void ScaledScreen::drawCell(const ScreenState& screen, int column, int row) {
    const std::uint8_t character = screen.characterAt(column, row);
    const std::uint8_t attribute = screen.attributeAt(column, row);
    const std::uint32_t foreground =
        target_.palette[static_cast<std::size_t>(foregroundOf(attribute))];
    const std::uint32_t background =
        target_.palette[static_cast<std::size_t>(backgroundOf(attribute))];
    const bool cursorHere = cursorShowsOn(screen, column, row);
    const int cellLeftPicturePx = (column - 1) * CELL_WIDTH_PX;
    const int cellTopPicturePx = (row - 1) * CELL_HEIGHT_PX;
    const int left = cellLeftPx_[static_cast<std::size_t>(column - 1)];
    const int right = cellLeftPx_[static_cast<std::size_t>(column)];
    for (int yPx = cellTopPx_[static_cast<std::size_t>(row - 1)];
         yPx < cellTopPx_[static_cast<std::size_t>(row)]; ++yPx) {
        // The table gives a row of the whole picture; subtracting the cell's top leaves the scan
        // line within the character.
        const int scanLine = pictureYPx_[static_cast<std::size_t>(yPx)] - cellTopPicturePx;
        const unsigned linePixels = cellLinePixels(character, scanLine, cursorHere);
        std::uint32_t* out = target_.pixels +
                             static_cast<std::ptrdiff_t>(viewport_.yPx + yPx) * target_.pitchPx +
                             viewport_.xPx;
        for (int xPx = left; xPx < right; ++xPx) {
            const int cellX = pictureXPx_[static_cast<std::size_t>(xPx)] - cellLeftPicturePx;
            // The leftmost pixel is the highest bit: in a cell 9 wide, cellX 0 reads bit 8 and
            // cellX 8 reads bit 0.
            const bool set = ((linePixels >> (CELL_WIDTH_PX - 1 - cellX)) & 1) != 0;
            out[xPx] = set ? foreground : background;
        }
    }
}
