// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// An attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
constexpr std::uint8_t makeAttribute(int foreground, int background, bool blink = false) {
    // The masks keep an oversized colour out of the neighbouring bits: foreground 14 on background
    // 1 with blink is 0x0E | 0x10 | 0x80 = 0x9E.
    return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                     (blink ? 0x80 : 0));
}
constexpr int foregroundOf(std::uint8_t attribute) {
    return attribute & 0x0F;
}
constexpr int backgroundOf(std::uint8_t attribute) {
    // The mask drops the blink bit: 0x9E >> 4 is 9, and 9 & 7 is 1.
    return (attribute >> 4) & 0x07;
}
constexpr bool blinkOf(std::uint8_t attribute) {
    return (attribute & 0x80) != 0;
}
