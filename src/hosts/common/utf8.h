// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends the character's UTF-8 bytes.
void appendUtf8(std::string& out, char32_t character);

// The first character of some bytes, read strictly: no overlong forms, no surrogates,
// nothing past U+10FFFF, and no continuation byte where a character should start.
struct Utf8Character {
    enum class Status {
        Complete,   // character is the code point, taking length bytes
        Incomplete, // all the bytes are the start of one character that goes on further
        Invalid,    // the first length bytes are no character: drop them and read on
    };
    Status status;
    char32_t character = 0;
    std::size_t length = 0;
};
Utf8Character firstUtf8Character(std::string_view bytes);
