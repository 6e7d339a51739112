// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen_png.h"

#include "render/png_writer.h"
#include "render/screen_image.h"

std::vector<std::uint8_t> screenPng(const ScreenSnapshot& snapshot) {
    std::optional<CursorCell> cursor;
    if (!snapshot.cursorHidden) {
        cursor = CursorCell{snapshot.cursorColumn, snapshot.cursorRow};
    }
    return encodePng(renderScreen(snapshot.memory, cursor));
}
