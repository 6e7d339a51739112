// SPDX-License-Identifier: GPL-2.0-or-later
#include "opening/edge_wipe_and_spiral.h"

#include "console/text_console.h"

namespace {

constexpr std::uint8_t BLANK = ' ';
constexpr std::uint8_t LAST_CLEARED_ROW = 24;
constexpr std::uint16_t RING_DELAY_MS = 20;

} // namespace

void clearColumn(TextConsole& console, std::uint8_t column) {
    for (std::uint8_t row = 1; row <= LAST_CLEARED_ROW; ++row) {
        console.gotoXY(column, row);
        console.writeChar(BLANK);
    }
}

void spiralFill(TextConsole& console) {
    // The first ring lies just inside the four columns on each side that the edge wipe
    // blanked, above the bottom row that it blanked.
    std::int16_t left = 4;
    std::int16_t right = 77;
    std::int16_t top = 1;
    std::int16_t bottom = 24;
    do {
        // The top side starts wherever the last write left the cursor: the end of the
        // previous ring's left side, or for the first ring the edge wipe's last column.
        const auto topWidth = static_cast<std::int16_t>(right - left + 1);
        for (std::int16_t count = 1; count <= topWidth; ++count) {
            console.writeChar(BLANK);
        }
        for (std::int16_t row = top; row <= bottom; ++row) {
            console.gotoXY(static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(row));
            console.writeChar(BLANK);
        }
        for (std::int16_t column = right; column >= left; --column) {
            console.gotoXY(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(bottom));
            console.writeChar(BLANK);
        }
        for (std::int16_t row = bottom; row >= top; --row) {
            console.gotoXY(static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(row));
            console.writeChar(BLANK);
        }
        ++left;
        --right;
        // The screen is about three times as wide as it is high: the rows close in on
        // every third column.
        if (right % 3 == 0) {
            ++top;
            --bottom;
        }
        console.delayMs(RING_DELAY_MS);
    } while (right >= left && bottom >= top);
}
