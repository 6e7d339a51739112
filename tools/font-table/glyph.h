// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <map>

// An 8 x 16 glyph, one byte a scan line from the top, the leftmost pixel in the high bit.
using Glyph = std::array<std::uint8_t, 16>;
// Glyphs of a font by the Unicode character they show.
using GlyphsByCodePoint = std::map<char32_t, Glyph>;
