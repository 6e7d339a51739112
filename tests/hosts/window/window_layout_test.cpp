// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_layout.h"

#include <gtest/gtest.h>

// Checks the window's sizing arithmetic against tables of sizes: first the 4:3 picture fitted into
// a window, then the size a window opens at for a given display. The fitted picture comes out in
// whole pixels, rounded down: 720x400 gives a width of 400 * 4 / 3 = 533 and a left edge of (720 -
// 533) / 2 = 93.
TEST(WindowLayout, ThePictureIsTheLargestCentredFourByThreeRectangle) {
    const struct {
        int widthPx, heightPx;
        PixelRect expected;
    } cases[] = {
        {1280, 960, {0, 0, 1280, 960}}, {1920, 1080, {240, 0, 1440, 1080}},
        {800, 900, {0, 150, 800, 600}}, {1000, 1000, {0, 125, 1000, 750}},
        {720, 400, {93, 0, 533, 400}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitFourByThree(c.widthPx, c.heightPx), c.expected)
            << c.widthPx << "x" << c.heightPx;
    }
}

// The 200x200 display still gets 320x240, so the size has a floor even where the window is larger
// than the display.
TEST(WindowLayout, TheWindowOpensTwiceVgaSizeWhereThereIsRoomAndSmallerWhereNot) {
    const struct {
        int displayWidthPx, displayHeightPx;
        int widthPx, heightPx;
    } cases[] = {
        {2560, 1440, 1280, 960}, {1920, 1080, 1280, 960}, {1366, 768, 896, 672},
        {1024, 768, 896, 672},   {640, 480, 512, 384},    {200, 200, 320, 240},
    };
    for (const auto& c : cases) {
        const WindowSize size = initialWindowSize(c.displayWidthPx, c.displayHeightPx);
        EXPECT_EQ(size.widthPx, c.widthPx) << c.displayWidthPx << "x" << c.displayHeightPx;
        EXPECT_EQ(size.heightPx, c.heightPx) << c.displayWidthPx << "x" << c.displayHeightPx;
        EXPECT_EQ(size.widthPx * 3, size.heightPx * 4);
    }
}
