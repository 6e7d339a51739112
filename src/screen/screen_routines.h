// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

class TextConsole;

inline constexpr std::string_view TITLE_LINE = "Iron Vanguards   -   Cracked 07/19/91";
static_assert(TITLE_LINE.size() == 37);

// The main show writes in the pictures' light grey bands, the title line on row 2 and the
// scroller on row 24, in blue.
inline constexpr std::uint8_t BAND_TEXT_COLOUR = 1;
inline constexpr std::uint8_t BAND_BACKGROUND = 7;

// Makes the text cursor invisible by setting bit 5 of its start scan line.
void hideCursor(TextConsole& console);
// Slides the whole screen down and off the bottom in 25 steps of 20 ms, leaving it black.
void curtainWipe(TextConsole& console);
// Writes TITLE_LINE centred on row 2, blue on light grey.
void showTitleLine(TextConsole& console);
