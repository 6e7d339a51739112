// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>

// How many colours the terminal database gives the terminal type; nothing when it does
// not know the type. Less than 8 (or -1, none) is a terminal without colour.
std::optional<int> terminfoColors(const char* term);
