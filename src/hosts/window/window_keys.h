// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/common/pending_keys.h"

#include <SDL_keycode.h>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// A key press as the window reports it. Printable characters come as text input instead,
// so that the keyboard layout and Shift are the system's; here are the keys that type no
// text, and Ctrl with a letter. Modifiers alone, and Alt+Enter, are no key of the console.
std::optional<ConsoleKey> consoleKeyForKeyDown(SDL_Keycode key, std::uint16_t modifiers);

// Text the window typed, as UTF-8: a console key for each character that code page 437
// has; the others are left out.
std::vector<ConsoleKey> consoleKeysForText(std::string_view utf8);
