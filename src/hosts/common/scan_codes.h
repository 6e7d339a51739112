// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// The PC keyboard's scan codes of the keys that type no character, which readKey hands
// out after a 0.
namespace scan_code {
inline constexpr std::uint8_t CTRL_AT = 0x03;
inline constexpr std::uint8_t SHIFT_TAB = 0x0F;
inline constexpr std::uint8_t F1 = 0x3B; // F1..F10 follow on
inline constexpr std::uint8_t HOME = 0x47;
inline constexpr std::uint8_t UP = 0x48;
inline constexpr std::uint8_t PAGE_UP = 0x49;
inline constexpr std::uint8_t LEFT = 0x4B;
inline constexpr std::uint8_t RIGHT = 0x4D;
inline constexpr std::uint8_t END = 0x4F;
inline constexpr std::uint8_t DOWN = 0x50;
inline constexpr std::uint8_t PAGE_DOWN = 0x51;
inline constexpr std::uint8_t INSERT = 0x52;
inline constexpr std::uint8_t DELETE = 0x53;
inline constexpr std::uint8_t F11 = 0x85;
inline constexpr std::uint8_t F12 = 0x86;

// F1 to F12 by number: F11 and F12 came later and lie apart from the others.
constexpr std::uint8_t functionKey(int number) {
    return number <= 10 ? static_cast<std::uint8_t>(F1 + number - 1)
                        : static_cast<std::uint8_t>(F11 + number - 11);
}
static_assert(functionKey(10) == 0x44 && functionKey(12) == F12);
} // namespace scan_code

// The characters the PC's keys type where a terminal or a window reports the key itself.
namespace key_character {
inline constexpr std::uint8_t BACKSPACE = 0x08;
inline constexpr std::uint8_t TAB = 0x09;
inline constexpr std::uint8_t ENTER = 0x0D;
inline constexpr std::uint8_t ESCAPE = 0x1B;
} // namespace key_character
