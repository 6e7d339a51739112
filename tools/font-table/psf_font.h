// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "glyph.h"

#include <string>

// The 256 glyphs of an 8 x 16 version 1 PC screen font, in the order the font keeps them
// (for a code page 437 font, the order of the codes); the file may be gzip-compressed. Its
// Unicode table, if any, is not read. Throws UserError.
CodePageFont readPsfGlyphs(const std::string& path);
