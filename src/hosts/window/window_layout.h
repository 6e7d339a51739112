// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A rectangle of a window's or a page's pixels.
struct PixelRect {
    int xPx;
    int yPx;
    int widthPx;
    int heightPx;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where the picture goes inside the window: the largest 4:3 rectangle that fits, centred,
// as a VGA monitor stretched its 720 x 400 text mode over a 4:3 tube.
PixelRect fitFourByThree(int windowWidthPx, int windowHeightPx);

// The window's first size: twice 640 x 480 where the display has room for it, else the
// largest 4:3 size that leaves a margin for the desktop's panels and the title bar.
struct WindowSize {
    int widthPx;
    int heightPx;
};
WindowSize initialWindowSize(int displayWidthPx, int displayHeightPx);
