// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <span>

class TextConsole;

// Draws a crunched picture straight into the screen memory with its first row starting at
// the given 1-based column and row. Neither the cursor nor TextAttr changes.
void showPicture(TextConsole& console, std::span<const std::uint8_t> picture, std::int16_t column,
                 std::int16_t row, std::uint16_t lengthBytes);
