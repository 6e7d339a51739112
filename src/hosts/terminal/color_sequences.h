// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/vga_palette.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// How the terminal is told colours: the palette's exact values as 24-bit colour, the
// nearest entries of the 256-colour palette, or the 16 colours every colour terminal knows
// (which its theme may paint in colours of its own). The 16 colours go in the aixterm form
// (bright foregrounds as 90-97) or in ANSI.SYS's, the one the BBS world's clients take:
// bold for the bright foregrounds, and a reset to turn bold or blink off, which it has
// no other way to do.
enum class ColorMode { TrueColor, Palette256, SixteenColors, AnsiSysColors };

// The best the environment vouches for: COLORTERM is how terminals say they take 24-bit
// colour, and a TERM naming 256 colours (xterm-256color, tmux-256color) takes those.
ColorMode colorModeFor(const char* colorterm, const char* term);

// The colour of an entry of xterm's 256-colour palette from 16 up: a 6 x 6 x 6 cube of the
// levels 0, 95, 135, ..., 255 (16..231), then a ramp of greys 8, 18, ..., 238 (232..255).
constexpr RgbColor palette256Color(int index) {
    if (index >= 232) {
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return {grey, grey, grey};
    }
    const auto level = [](int step) {
        return static_cast<std::uint8_t>(step == 0 ? 0 : 55 + 40 * step);
    };
    const int cube = index - 16;
    return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

// The entry of the 256-colour palette nearest to each VGA colour (by distance in RGB).
// Only the cube and the grey ramp count: entries 0..15 are the theme's to paint.
inline constexpr std::array<int, 16> VGA_TO_256 = [] {
    std::array<int, 16> nearest{};
    for (std::size_t vga = 0; vga < nearest.size(); ++vga) {
        int bestDistance = 3 * 256 * 256;
        for (int index = 16; index < 256; ++index) {
            const RgbColor entry = palette256Color(index);
            const auto square = [](int difference) { return difference * difference; };
            const int distance = square(entry.red - VGA_PALETTE[vga].red) +
                                 square(entry.green - VGA_PALETTE[vga].green) +
                                 square(entry.blue - VGA_PALETTE[vga].blue);
            if (distance < bestDistance) {
                bestDistance = distance;
                nearest[vga] = index;
            }
        }
    }
    return nearest;
}();
static_assert(VGA_TO_256.size() == VGA_PALETTE.size());

// The ANSI colour index of each of the VGA's eight base colours: the VGA counts blue,
// green, red from bit 0 up, ANSI red, green, blue.
inline constexpr std::array<int, 8> VGA_TO_ANSI = {0, 4, 2, 6, 1, 5, 3, 7};
static_assert(VGA_TO_ANSI.size() == 8);

// The SGR sequence that makes the terminal draw with attribute `to` when it draws with
// `from` now, naming only what differs; empty when nothing does. Without `from` (the
// terminal's own colours, or not known) it starts from a reset and names everything.
std::string penChange(std::optional<std::uint8_t> from, std::uint8_t to, ColorMode mode);
