// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string_view>

// The game's title: the opening writes it in the presents box, and the window and the sound
// device take it for their names.
inline constexpr std::string_view GAME_TITLE = "Iron Vanguards";
