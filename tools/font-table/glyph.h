// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>

// An 8 x 16 glyph, one byte a scan line from the top, the leftmost pixel in the high bit.
using Glyph = std::array<std::uint8_t, 16>;
// A glyph for each of the 256 codes of code page 437, in code order.
using CodePageFont = std::array<Glyph, 256>;
