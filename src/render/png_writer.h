// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "render/screen_image.h"

#include <cstdint>
#include <vector>

// Four bytes a pixel, red, green, blue and opacity (0 transparent), row after row.
struct RgbaImage {
    int widthPx = 0;
    int heightPx = 0;
    std::vector<std::uint8_t> rgba;
};

// The image as the bytes of a PNG file, 8-bit RGB or RGBA. Throws std::runtime_error when
// the PNG library fails.
std::vector<std::uint8_t> encodePng(const RgbImage& image);
std::vector<std::uint8_t> encodePng(const RgbaImage& image);
