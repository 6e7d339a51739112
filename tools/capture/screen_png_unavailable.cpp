// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen_png.h"

#include <stdexcept>

// Defines screenPng for builds without PNG support: every call throws.
std::vector<std::uint8_t> screenPng(const ScreenState& /*screen*/) {
    throw std::runtime_error("this build of the tool writes no PNG images");
}
