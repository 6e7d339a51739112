// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "render/screen_image.h"

#include <cstdint>
#include <vector>

// The image as the bytes of a PNG file, 8-bit RGB. Throws std::runtime_error when the PNG
// library fails.
std::vector<std::uint8_t> encodePng(const RgbImage& image);
