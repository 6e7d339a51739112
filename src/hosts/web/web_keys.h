// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/common/named_keys.h"

#include <string_view>
#include <vector>

// A key press as the browser reports it, by its KeyboardEvent.key: a character it types
// (through the code page), a key it names, or Ctrl with a letter. Nothing for modifiers
// alone, keys the console has no code for, and Alt+Enter, which the page keeps for full
// screen. Ctrl-Break comes as "Cancel" (Pause with Ctrl held).
std::vector<ConsoleKey> consoleKeysForKeyboardEvent(std::string_view key, bool control, bool alt);
