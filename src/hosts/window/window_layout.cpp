// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_layout.h"

#include <algorithm>

namespace {

// Sizes the picture and the window in whole pixels, multiplying before dividing so that integer
// division drops less than a pixel.
constexpr int ASPECT_WIDTH = 4;
constexpr int ASPECT_HEIGHT = 3;
constexpr int PREFERRED_WIDTH_PX = 1280;
constexpr int SMALLEST_WIDTH_PX = 320;
// Room for the title bar and the desktop's panels.
constexpr int DISPLAY_MARGIN_PX = 96;

} // namespace

PixelRect fitFourByThree(int windowWidthPx, int windowHeightPx) {
    int widthPx = windowWidthPx;
    int heightPx = widthPx * ASPECT_HEIGHT / ASPECT_WIDTH;
    if (heightPx > windowHeightPx) {
        // The full width made it too tall, so height decides: 1920 x 1080 would need 1440 rows,
        // and becomes 1440 x 1080 at x = 240.
        heightPx = windowHeightPx;
        widthPx = heightPx * ASPECT_WIDTH / ASPECT_HEIGHT;
    }
    return {(windowWidthPx - widthPx) / 2, (windowHeightPx - heightPx) / 2, widthPx, heightPx};
}

WindowSize initialWindowSize(int displayWidthPx, int displayHeightPx) {
    const int roomWidthPx =
        std::min(displayWidthPx - DISPLAY_MARGIN_PX,
                 (displayHeightPx - DISPLAY_MARGIN_PX) * ASPECT_WIDTH / ASPECT_HEIGHT);
    // A 1024 x 768 display leaves min(928, 896), so 896 x 672.
    const int widthPx = std::clamp(roomWidthPx, SMALLEST_WIDTH_PX, PREFERRED_WIDTH_PX);
    return {widthPx, widthPx * ASPECT_HEIGHT / ASPECT_WIDTH};
}
