// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/scaled_screen.h"
#include "render/screen_image.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::uint32_t packed(RgbColor color) {
    return (std::uint32_t{color.red} << 16) | (std::uint32_t{color.green} << 8) | color.blue;
}

// A window's pixels of its own, with the pitch a little wider than the window.
struct Window {
    Window(int widthPx, int heightPx)
        : pixels(static_cast<std::size_t>((widthPx + 3) * heightPx), 0xDEADBEEF) {
        target.pixels = pixels.data();
        target.widthPx = widthPx;
        target.heightPx = heightPx;
        target.pitchPx = widthPx + 3;
        for (std::size_t color = 0; color < VGA_PALETTE.size(); ++color) {
            target.palette[color] = packed(VGA_PALETTE[color]);
        }
        target.black = 0x000000;
    }
    std::uint32_t at(int xPx, int yPx) const {
        return pixels[static_cast<std::size_t>(yPx * target.pitchPx + xPx)];
    }

    std::vector<std::uint32_t> pixels;
    WindowPixels target;
};

ScreenState sampleScreen() {
    ScreenState screen;
    screen.cells = filledScreen(0xB1, 0x1E);
    putText(screen.cells, 1, 1, "C:\\> \xC9\xCD\xBB \xDB\xDC\xDF");
    screen.cursorColumn = 7;
    screen.cursorRow = 1;
    return screen;
}

// Every pixel of the window is the picture's pixel under its centre, or black around the
// 4:3 picture: at the window's first size, and on sizes that scale unevenly.
TEST(ScaledScreen, EachWindowPixelIsThePicturesPixelUnderItsCentre) {
    const ScreenState screen = sampleScreen();
    const RgbImage picture = renderScreen(screen);
    for (const auto& [widthPx, heightPx] : {std::pair{1280, 960}, {1001, 700}, {640, 701}}) {
        Window window(widthPx, heightPx);
        ScaledScreen scaled;
        scaled.drawOn(window.target);
        scaled.draw(screen);
        const PixelRect viewport = fitFourByThree(widthPx, heightPx);
        for (int yPx = 0; yPx < heightPx; ++yPx) {
            for (int xPx = 0; xPx < widthPx; ++xPx) {
                const int inX = xPx - viewport.xPx;
                const int inY = yPx - viewport.yPx;
                std::uint32_t expected = 0;
                if (inX >= 0 && inX < viewport.widthPx && inY >= 0 && inY < viewport.heightPx) {
                    expected = packed(
                        picture.at((2 * inX + 1) * SCREEN_WIDTH_PX / (2 * viewport.widthPx),
                                   (2 * inY + 1) * SCREEN_HEIGHT_PX / (2 * viewport.heightPx)));
                }
                ASSERT_EQ(window.at(xPx, yPx), expected)
                    << widthPx << " x " << heightPx << " at " << xPx << ", " << yPx;
            }
        }
    }
}

// As the scroller moves: two cells of row 24 change, and the cursor moves from one cell to
// another. Only those cells are drawn again and handed back, a rectangle for each run; the
// window then holds what a fresh drawing of the new screen would.
TEST(ScaledScreen, DrawsAgainOnlyTheCellsThatLookDifferent) {
    ScreenState before = sampleScreen();
    Window window(1280, 960);
    ScaledScreen scaled;
    scaled.drawOn(window.target);
    const std::vector<PixelRect> first = scaled.draw(before);
    EXPECT_EQ(first.size(), static_cast<std::size_t>(SCREEN_ROWS));
    EXPECT_TRUE(scaled.draw(before).empty());

    ScreenState after = before;
    putText(after.cells, 10, 24, "ab");
    after.cursorColumn = 40;
    after.cursorRow = 12;
    const std::vector<PixelRect> changed = scaled.draw(after);
    // 1280 / 80 = 16 pixels a cell across, 960 / 25 = 38.4 down.
    const std::vector<PixelRect> expected = {
        {6 * 16, 0, 16, 38}, {39 * 16, 422, 16, 39}, {9 * 16, 883, 32, 39}};
    EXPECT_EQ(changed, expected);

    Window fresh(1280, 960);
    ScaledScreen freshScaled;
    freshScaled.drawOn(fresh.target);
    freshScaled.draw(after);
    EXPECT_EQ(window.pixels, fresh.pixels);
}

// After a resize everything is drawn again, the last screen included, on the new pixels.
TEST(ScaledScreen, ANewTargetGetsTheLastScreen) {
    const ScreenState screen = sampleScreen();
    Window small(640, 480);
    ScaledScreen scaled;
    scaled.drawOn(small.target);
    scaled.draw(screen);
    Window large(1000, 800);
    scaled.drawOn(large.target);

    Window fresh(1000, 800);
    ScaledScreen freshScaled;
    freshScaled.drawOn(fresh.target);
    freshScaled.draw(screen);
    EXPECT_EQ(large.pixels, fresh.pixels);
}

} // namespace
