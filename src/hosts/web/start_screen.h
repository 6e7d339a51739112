// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_state.h"

// The page's first screen, drawn as the text mode draws: browsers start sound only after
// the user has acted, so the intro waits for a key or a click on it. That key is the
// page's; the intro never sees it.
inline constexpr const char* START_PROMPT = "press a key or click to start";

ScreenState startScreen(); // its cursor hidden
