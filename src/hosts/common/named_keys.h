// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_key.h"

#include <optional>
#include <string_view>
#include <vector>

// The keys that type no text, by what they are rather than by one platform's code for
// them: each front end names the key its platform reported, and this says what it is to
// the console.
enum class NamedKey {
    Enter,
    Escape,
    Backspace,
    Tab,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Home,
    Up,
    PageUp,
    Left,
    Right,
    End,
    Down,
    PageDown,
    Insert,
    Delete,
    Pause,
};

// A named key pressed with Ctrl or Alt held (Shift changes none of them). Alt+Enter is
// no key of the console: the front ends switch full screen with it.
std::optional<ConsoleKey> consoleKeyForNamedKey(NamedKey key, bool control, bool alt);

// Ctrl with a letter types its control character, Ctrl-C breaks; a letter is 'a'..'z'.
ConsoleKey consoleKeyForControlLetter(char letter);

// Typed text, as UTF-8: a console key for each character that code page 437 has; the
// others, and control characters (which come as key presses), are left out.
std::vector<ConsoleKey> consoleKeysForText(std::string_view utf8);
