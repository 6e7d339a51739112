// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "glyph.h"

#include <cstdint>
#include <optional>

// The glyph of a code where Debian's console font departs from the VGA's ROM font, drawn as
// the ROM has it: 45 '-', 48 '0', 64 '@' and 244 (the integral's top); nothing for any other
// code.
std::optional<Glyph> drawnGlyph(std::uint8_t code);
