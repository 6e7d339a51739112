// SPDX-License-Identifier: GPL-2.0-or-later
#include "drawn_glyphs.h"

namespace {

// Each shade repeats two scan lines: a quarter, half and three quarters of the pixels set.
Glyph shade(std::uint8_t evenLine, std::uint8_t oddLine) {
    Glyph glyph{};
    for (std::size_t line = 0; line < glyph.size(); ++line) {
        glyph[line] = line % 2 == 0 ? evenLine : oddLine;
    }
    return glyph;
}

Glyph lines(std::size_t first, std::size_t end, std::uint8_t pattern) {
    Glyph glyph{};
    for (std::size_t line = first; line < end; ++line) {
        glyph[line] = pattern;
    }
    return glyph;
}

} // namespace

std::optional<Glyph> drawnGlyph(std::uint8_t code) {
    switch (code) {
    case 176:
        return shade(0x11, 0x44);
    case 177:
        return shade(0x55, 0xAA);
    case 178:
        return shade(0xDD, 0x77);
    case 219:
        return lines(0, 16, 0xFF);
    case 220:
        return lines(8, 16, 0xFF);
    case 221:
        return lines(0, 16, 0xF0);
    case 222:
        return lines(0, 16, 0x0F);
    case 223:
        return lines(0, 8, 0xFF);
    default:
        return std::nullopt;
    }
}
