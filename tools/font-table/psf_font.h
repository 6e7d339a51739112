// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "glyph.h"

#include <string>

// The 8 x 16 glyphs of a version 1 PC screen font with a Unicode table, as the Linux console
// keeps them; the file may be gzip-compressed. Throws std::runtime_error.
GlyphsByCodePoint readPsfGlyphs(const std::string& path);
