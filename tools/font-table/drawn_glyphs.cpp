// SPDX-License-Identifier: GPL-2.0-or-later
#include "drawn_glyphs.h"

#include <string_view>

namespace {

// A glyph from its picture: one row of eight characters a scan line from the top, '#' for a
// set pixel and '.' for a clear one.
consteval Glyph drawn(const std::array<std::string_view, 16>& rows) {
    Glyph glyph{};
    for (std::size_t line = 0; line < rows.size(); ++line) {
        if (rows[line].size() != 8) {
            throw "a glyph's row is eight pixels";
        }
        for (const char pixel : rows[line]) {
            if (pixel != '#' && pixel != '.') {
                throw "a glyph's pixel is '#' or '.'";
            }
            glyph[line] = static_cast<std::uint8_t>(glyph[line] << 1 | (pixel == '#' ? 1 : 0));
        }
    }
    return glyph;
}

// The console font's minus spans columns 1 to 6; the ROM's is one pixel longer to the left.
constexpr Glyph MINUS = drawn({
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "#######.",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
});

// The console font's zero is slashed; the ROM's is a rounder ring, eight pixels at its widest,
// with a two by two dot at its centre.
constexpr Glyph ZERO = drawn({
    "........",
    "........",
    "..####..",
    ".##..##.",
    "##....##",
    "##....##",
    "##.##.##",
    "##.##.##",
    "##....##",
    "##....##",
    ".##..##.",
    "..####..",
    "........",
    "........",
    "........",
    "........",
});

// The ROM's at sign starts a scan line lower than the console font's, on line 3, and ends on
// the same line 11: its sides above the inner bowl are one line shorter.
constexpr Glyph AT_SIGN = drawn({
    "........",
    "........",
    "........",
    ".#####..",
    "##...##.",
    "##...##.",
    "##.####.",
    "##.####.",
    "##.####.",
    "##.###..",
    "##......",
    ".#####..",
    "........",
    "........",
    "........",
    "........",
});

// The ROM's hook of the integral's top is a scan line shorter: the stem starts on line 5.
constexpr Glyph INTEGRAL_TOP = drawn({
    "........",
    "........",
    "....###.",
    "...##.##",
    "...##.##",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
});

} // namespace

std::optional<Glyph> drawnGlyph(std::uint8_t code) {
    switch (code) {
    case 45:
        return MINUS;
    case 48:
        return ZERO;
    case 64:
        return AT_SIGN;
    case 244:
        return INTEGRAL_TOP;
    default:
        return std::nullopt;
    }
}
