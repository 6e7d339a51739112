// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "glyph.h"

#include <cstdint>
#include <optional>

// The glyph of a shade (176..178) or block element (219..223) of code page 437, drawn as the
// VGA draws them; nothing for any other code.
std::optional<Glyph> drawnGlyph(std::uint8_t code);
