// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_memory.h"
#include "console/screen_state.h"
#include "hosts/window/window_layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The window's pixels to draw in: 32 bits each, rows pitchPx pixels apart, and the 16 VGA
// colours and black as such pixels.
struct WindowPixels {
    std::uint32_t* pixels = nullptr;
    int widthPx = 0;
    int heightPx = 0;
    int pitchPx = 0;
    std::array<std::uint32_t, 16> palette{};
    std::uint32_t black = 0;
};

// The VGA picture of the screen (renderScreen's) scaled with sharp pixels straight into a
// window: the picture at 4:3 in the middle (fitFourByThree), black around it, and each
// window pixel the picture's pixel under its centre. It keeps what it drew and draws again
// only the cells that look different, each scaled from its glyph, handing back their
// rectangles for the display to take.
class ScaledScreen {
public:
    // The window's pixels, after it opened or changed size: draws everything again, the
    // last screen included.
    void drawOn(const WindowPixels& target);
    // Draws the cells of the screen that look different from the last one drawn, and
    // returns where they are, a rectangle for each run of them along a row.
    std::vector<PixelRect> draw(const ScreenState& screen);

private:
    void drawCell(const ScreenState& screen, int column, int row);

    WindowPixels target_;
    PixelRect viewport_{0, 0, 0, 0};
    // For each pixel of the viewport's width and height, the picture's pixel under it.
    std::vector<int> pictureXPx_;
    std::vector<int> pictureYPx_;
    // Where each cell's column and row begin in the viewport, and one past the last.
    std::array<int, SCREEN_COLUMNS + 1> cellLeftPx_{};
    std::array<int, SCREEN_ROWS + 1> cellTopPx_{};
    std::optional<ScreenState> drawn_;
};
