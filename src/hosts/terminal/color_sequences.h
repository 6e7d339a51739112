// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// How the terminal is told colours: the palette's exact values as 24-bit colour, or the
// 16 colours every colour terminal knows.
enum class ColorMode { TrueColor, SixteenColors };

// COLORTERM is how terminals say they take 24-bit colour.
ColorMode colorModeFor(const char* colorterm);

// The ANSI colour index of each of the VGA's eight base colours: the VGA counts blue,
// green, red from bit 0 up, ANSI red, green, blue.
inline constexpr std::array<int, 8> VGA_TO_ANSI = {0, 4, 2, 6, 1, 5, 3, 7};
static_assert(VGA_TO_ANSI.size() == 8);

// The SGR sequence that makes the terminal draw with attribute `to` when it draws with
// `from` now, naming only what differs; empty when nothing does. Without `from` (the
// terminal's own colours, or not known) it starts from a reset and names everything.
std::string penChange(std::optional<std::uint8_t> from, std::uint8_t to, ColorMode mode);
