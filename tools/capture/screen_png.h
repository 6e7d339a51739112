// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_state.h"

#include <cstdint>
#include <vector>

// The screen as a PNG file's bytes: the screen as the VGA shows it, with the cursor
// unless it is hidden.
std::vector<std::uint8_t> screenPng(const ScreenState& screen);
