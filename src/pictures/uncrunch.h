// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_memory.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Expands a crunched stream of lengthBytes bytes into screen memory, the picture's first row
// starting at the byte offset startOffset. The attribute starts at 0, black on black.
//
// A stream that breaks the format's limits stops at its first code that would read past
// lengthBytes (or past the end of stream) or write a cell outside the screen; everything
// before that code has been written. An offset outside the screen is such a placement.
void uncrunch(std::span<const std::uint8_t> stream, ScreenMemory& screen,
              std::ptrdiff_t startOffset, std::uint16_t lengthBytes);
