// SPDX-License-Identifier: GPL-2.0-or-later
#include "icon_image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// How much of source pixel `index` lies under the target pixel that spans [from, to) in
// source pixels.
double coverage(int index, double from, double to) {
    return std::max(0.0, std::min(to, index + 1.0) - std::max(from, static_cast<double>(index)));
}

} // namespace

RgbaImage iconOf(const RgbImage& screen, int sizePx) {
    RgbaImage icon{sizePx, sizePx,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(sizePx * sizePx) * 4, 0)};
    const int heightPx = std::max(1, static_cast<int>(std::lround(sizePx * 3.0 / 4.0)));
    const int topPx = (sizePx - heightPx) / 2;
    const double xScale = static_cast<double>(screen.widthPx) / sizePx;
    const double yScale = static_cast<double>(screen.heightPx) / heightPx;
    for (int y = 0; y < heightPx; ++y) {
        const double yFrom = y * yScale;
        const double yTo = (y + 1) * yScale;
        for (int x = 0; x < sizePx; ++x) {
            const double xFrom = x * xScale;
            const double xTo = (x + 1) * xScale;
            std::array<double, 3> sum{};
            double weight = 0;
            for (int sy = static_cast<int>(yFrom);
                 sy < std::min(screen.heightPx, static_cast<int>(std::ceil(yTo))); ++sy) {
                const double wy = coverage(sy, yFrom, yTo);
                for (int sx = static_cast<int>(xFrom);
                     sx < std::min(screen.widthPx, static_cast<int>(std::ceil(xTo))); ++sx) {
                    const double w = wy * coverage(sx, xFrom, xTo);
                    const RgbColor color = screen.at(sx, sy);
                    sum[0] += w * color.red;
                    sum[1] += w * color.green;
                    sum[2] += w * color.blue;
                    weight += w;
                }
            }
            const std::size_t at =
                (static_cast<std::size_t>(topPx + y) * static_cast<std::size_t>(sizePx) +
                 static_cast<std::size_t>(x)) *
                4;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                icon.rgba[at + channel] =
                    static_cast<std::uint8_t>(std::lround(sum[channel] / weight));
            }
            icon.rgba[at + 3] = 255;
        }
    }
    return icon;
}
