// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "title/game_title.h"

#include <array>
#include <cstdint>
#include <string_view>

class TextConsole;

// The frame of the presents box, in code page 437: double lines across, single lines down.
inline constexpr std::string_view BOX_TOP =
    "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8";
inline constexpr std::string_view BOX_SIDE = "\xB3              \xB3";
inline constexpr std::string_view BOX_BOTTOM =
    "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBE";
static_assert(BOX_TOP.size() == 16 && BOX_SIDE.size() == 16 && BOX_BOTTOM.size() == 16);

inline constexpr std::string_view PRESENTS_WORD = "presents:";
static_assert(PRESENTS_WORD.size() == 9);

// Fills the inside width of the frame exactly.
static_assert(GAME_TITLE.size() == 14);

// The wave's colour cycle white, light red, red, light grey, as each colour's successor.
struct WaveColourStep {
    std::int16_t colour;
    std::int16_t successor;
};
inline constexpr std::array<WaveColourStep, 4> WAVE_COLOURS{{{15, 12}, {12, 4}, {4, 7}, {7, 15}}};

// Five tones on a base pitch in hertz, 24 ms in all, then raises the base by 29. The last
// tone goes on sounding after the return.
void chirp(TextConsole& console, std::int16_t& base);
// Flashes one letter 34 times on row 11, white on odd flashes and light red on even ones,
// with a chirp on boxPitch after each; then silence and boxPitch back to 0.
void revealLetter(TextConsole& console, std::uint8_t column, std::uint8_t letter,
                  std::int16_t& boxPitch);
// Draws the light blue frame over columns 32..47 of rows 10..14 and reveals T, u, M and
// PRESENTS_WORD in it. Returns with the speaker silent and TextAttr light red on black.
void showPresentsBox(TextConsole& console);
// The presents box, then GAME_TITLE on row 13 under waves of colour from the right until a
// time-out or a waiting key, which it leaves in the queue; then a falling sweep and silence.
void titleWave(TextConsole& console);
