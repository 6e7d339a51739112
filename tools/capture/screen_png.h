// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "capture_run.h"

#include <cstdint>
#include <vector>

// The snapshot as a PNG file's bytes: the screen as the VGA shows it, with the cursor
// unless it is hidden.
std::vector<std::uint8_t> screenPng(const ScreenSnapshot& snapshot);
