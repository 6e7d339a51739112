// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen_png.h"

#include "render/png_writer.h"
#include "render/screen_image.h"

// Draws the screen as pixels and returns them PNG-encoded in memory.
std::vector<std::uint8_t> screenPng(const ScreenState& screen) {
    return encodePng(renderScreen(screen));
}
