// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/utf8.h"

// Encodes a character in the shortest UTF-8 form its range allows: a lead byte with the high bits,
// then continuation bytes of six bits each. U+20AC falls in the three-byte range and becomes E2 82
// AC.
void appendUtf8(std::string& out, char32_t character) {
    const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
    if (character < 0x80) {
        byte(character);
    } else if (character < 0x800) {
        byte(0xC0 | (character >> 6));
        byte(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        byte(0xE0 | (character >> 12));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    } else {
        byte(0xF0 | (character >> 18));
        byte(0x80 | ((character >> 12) & 0x3F));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    }
}
