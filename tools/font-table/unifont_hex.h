// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "glyph.h"

#include <string>

// The 8 x 16 glyphs of a font in GNU Unifont's .hex format ("CODEPOINT:HEXBITS" a line);
// the double-width glyphs are left out. Throws std::runtime_error.
GlyphsByCodePoint readUnifontHexGlyphs(const std::string& path);
