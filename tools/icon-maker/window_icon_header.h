// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <vector>

// A C++ header that holds the intro's icon (intro_icon.h) at each of the sizes as an X
// window's _NET_WM_ICON holds them, WINDOW_ICON: for each size its width and its height,
// then its pixels row by row from the top left, as 0xAARRGGBB.
std::string windowIconHeader(const std::vector<int>& sizesPx);
