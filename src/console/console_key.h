// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// What one key press means to the console, as every host hands it to the keyboard.
struct ConsoleKey {
    enum class Kind {
        Character, // code is the character, in code page 437
        Extended,  // code is the PC scan code; readKey hands out 0 and then it
        Break,     // Ctrl-Break
    };
    Kind kind = Kind::Character;
    std::uint8_t code = 0;

    static constexpr ConsoleKey character(std::uint8_t code) { return {Kind::Character, code}; }
    static constexpr ConsoleKey extended(std::uint8_t scanCode) {
        return {Kind::Extended, scanCode};
    }
    static constexpr ConsoleKey ctrlBreak() { return {Kind::Break, 0}; }

    friend bool operator==(const ConsoleKey&, const ConsoleKey&) = default;
};
