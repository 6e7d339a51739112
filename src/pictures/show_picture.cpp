// SPDX-License-Identifier: GPL-2.0-or-later
#include "pictures/show_picture.h"

#include "console/text_console.h"
#include "pictures/uncrunch.h"

// Converts a 1-based cell position to a byte offset and has uncrunch draw there. Column 1 of row 1
// gives 0; the arithmetic is signed, so a position before it gives a negative offset for uncrunch
// to reject.
void showPicture(TextConsole& console, std::span<const std::uint8_t> picture, std::int16_t column,
                 std::int16_t row, std::uint16_t lengthBytes) {
    const std::ptrdiff_t startOffset =
        static_cast<std::ptrdiff_t>(row) * static_cast<std::ptrdiff_t>(BYTES_PER_ROW) +
        static_cast<std::ptrdiff_t>(column) * static_cast<std::ptrdiff_t>(BYTES_PER_CELL) -
        static_cast<std::ptrdiff_t>(BYTES_PER_ROW + BYTES_PER_CELL);
    uncrunch(picture, console.screenMemory(), startOffset, lengthBytes);
}
