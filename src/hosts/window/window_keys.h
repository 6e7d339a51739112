// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/common/named_keys.h"

#include <SDL_keycode.h>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// A key press as the window reports it. Printable characters come as text input instead,
// so that the keyboard layout and Shift are the system's; here are the keys that type no
// text, and Ctrl with a letter. Modifiers alone, and Alt+Enter, are no key of the console.
// Text input goes through consoleKeysForText.
std::optional<ConsoleKey> consoleKeyForKeyDown(SDL_Keycode key, std::uint16_t modifiers);
