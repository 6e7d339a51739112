// SPDX-License-Identifier: GPL-2.0-or-later
#include "icon_image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The VGA stretched its 720 x 400 over a 4:3 tube: each pixel shows this many times as
// tall as it is wide.
constexpr double PIXEL_HEIGHT_TO_WIDTH =
    (static_cast<double>(SCREEN_WIDTH_PX) * 3 / 4) / SCREEN_HEIGHT_PX;

// How much of source pixel `index` lies under the target pixel that spans [from, to) in
// source pixels.
double coverage(int index, double from, double to) {
    // Pixel 2 under [2.5, 4) gives min(4, 3) - max(2.5, 2) = 0.5. Without an overlap the
    // difference is negative, and the 0 keeps it from taking weight away.
    return std::max(0.0, std::min(to, index + 1.0) - std::max(from, static_cast<double>(index)));
}

} // namespace

// Both corners are included: columns 9 to 28 make 20 cells. The corners are not checked against
// the screen, so the caller must keep them on it.
RgbImage cellsOf(const RgbImage& screen, int firstColumn, int firstRow, int lastColumn,
                 int lastRow) {
    RgbImage part{(lastColumn - firstColumn + 1) * CELL_WIDTH_PX,
                  (lastRow - firstRow + 1) * CELL_HEIGHT_PX,
                  {}};
    part.rgb.reserve(static_cast<std::size_t>(part.widthPx * part.heightPx) * 3);
    const int leftPx = (firstColumn - 1) * CELL_WIDTH_PX;
    const int topPx = (firstRow - 1) * CELL_HEIGHT_PX;
    for (int y = 0; y < part.heightPx; ++y) {
        for (int x = 0; x < part.widthPx; ++x) {
            const RgbColor color = screen.at(leftPx + x, topPx + y);
            part.rgb.insert(part.rgb.end(), {color.red, color.green, color.blue});
        }
    }
    return part;
}

RgbaImage iconOf(const RgbImage& picture, int sizePx) {
    RgbaImage icon{sizePx, sizePx,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(sizePx * sizePx) * 4, 0)};
    // As large as fits at the picture's shape, centred.
    const double shape = picture.widthPx / (picture.heightPx * PIXEL_HEIGHT_TO_WIDTH);
    // The longer side gets the full size. The whole screen, 720 x 400 with pixels 1.35 times as
    // tall as wide, has shape 720 / 540 = 1.33, so a 48-pixel icon shows it 48 wide and 36 high, 6
    // down from the top. The shorter side is at least 1, since the scales below divide by it.
    const int widthPx =
        shape >= 1 ? sizePx : std::max(1, static_cast<int>(std::lround(sizePx * shape)));
    const int heightPx =
        shape >= 1 ? std::max(1, static_cast<int>(std::lround(sizePx / shape))) : sizePx;
    const int leftPx = (sizePx - widthPx) / 2;
    const int topPx = (sizePx - heightPx) / 2;
    // Source pixels to an icon pixel, separately for each axis: 720 / 48 = 15 across but 400 / 36
    // = 11.1 down, which is what stretches the picture to its 4:3 shape.
    const double xScale = static_cast<double>(picture.widthPx) / widthPx;
    const double yScale = static_cast<double>(picture.heightPx) / heightPx;
    for (int y = 0; y < heightPx; ++y) {
        const double yFrom = y * yScale;
        const double yTo = (y + 1) * yScale;
        for (int x = 0; x < widthPx; ++x) {
            const double xFrom = x * xScale;
            const double xTo = (x + 1) * xScale;
            std::array<double, 3> sum{};
            double weight = 0;
            // Visits just the source rows that the icon pixel touches, the partly covered ones
            // included. The bound by the picture's height matters at the last row, where rounding
            // can put yTo a little past the edge.
            for (int sy = static_cast<int>(yFrom);
                 sy < std::min(picture.heightPx, static_cast<int>(std::ceil(yTo))); ++sy) {
                const double wy = coverage(sy, yFrom, yTo);
                for (int sx = static_cast<int>(xFrom);
                     sx < std::min(picture.widthPx, static_cast<int>(std::ceil(xTo))); ++sx) {
                    // The area of the source pixel under the icon pixel, as height times width, so
                    // that one half covered counts half.
                    const double w = wy * coverage(sx, xFrom, xTo);
                    const RgbColor color = picture.at(sx, sy);
                    sum[0] += w * color.red;
                    sum[1] += w * color.green;
                    sum[2] += w * color.blue;
                    weight += w;
                }
            }
            const std::size_t at =
                (static_cast<std::size_t>(topPx + y) * static_cast<std::size_t>(sizePx) +
                 static_cast<std::size_t>(leftPx + x)) *
                4;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                // Divided by the weight really gathered, so the result is an average and stays
                // within 0 to 255.
                icon.rgba[at + channel] =
                    static_cast<std::uint8_t>(std::lround(sum[channel] / weight));
            }
            // Only pixels under the picture become opaque; the margins keep the zeros the icon was
            // filled with, alpha included.
            icon.rgba[at + 3] = 255;
        }
    }
    return icon;
}
