// SPDX-License-Identifier: GPL-2.0-or-later
// The icon drawn from the VGA picture: its shape on the monitor, and the averaging under
// each pixel.
#include "icon_image.h"
#include "intro_icon.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

// A picture's left half in one colour, its right half in another; the whole screen unless
// told.
RgbImage halves(RgbColor left, RgbColor right, int widthPx = SCREEN_WIDTH_PX,
                int heightPx = SCREEN_HEIGHT_PX) {
    RgbImage image{widthPx, heightPx, {}};
    for (int y = 0; y < image.heightPx; ++y) {
        for (int x = 0; x < image.widthPx; ++x) {
            const RgbColor color = x < image.widthPx / 2 ? left : right;
            image.rgb.insert(image.rgb.end(), {color.red, color.green, color.blue});
        }
    }
    return image;
}

std::array<std::uint8_t, 4> pixel(const RgbaImage& icon, int x, int y) {
    const auto at = static_cast<std::size_t>((y * icon.widthPx + x) * 4);
    return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

using Rgba = std::array<std::uint8_t, 4>;

// 16 x 16: the picture on rows 2 to 13 (12 rows, 4:3), transparent above and below.
TEST(IconImage, ThePictureAtFourToThreeBetweenTransparentBands) {
    const RgbaImage icon = iconOf(halves({0xAA, 0x00, 0x00}, {0xAA, 0x00, 0x00}), 16);
    ASSERT_EQ(icon.widthPx, 16);
    ASSERT_EQ(icon.heightPx, 16);
    for (int y = 0; y < 16; ++y) {
        const bool picture = y >= 2 && y < 14;
        for (int x = 0; x < 16; ++x) {
            const Rgba expected = picture ? Rgba{0xAA, 0, 0, 255} : Rgba{0, 0, 0, 0};
            EXPECT_EQ(pixel(icon, x, y), expected) << x << ", " << y;
        }
    }
}

// Each pixel averages the area under it: at 6 pixels wide, pixels 0-2 lie on the left half
// alone, 3-5 on the right; at 5, the middle pixel straddles both equally.
TEST(IconImage, EachPixelTheAverageOfTheAreaUnderIt) {
    const RgbImage screen = halves({0, 0, 0}, {0xFF, 0xFF, 0xFF});
    const RgbaImage even = iconOf(screen, 6);
    for (int x = 0; x < 6; ++x) {
        const std::uint8_t level = x < 3 ? 0 : 0xFF;
        EXPECT_EQ(pixel(even, x, 2), (Rgba{level, level, level, 255})) << x;
    }
    const RgbaImage odd = iconOf(screen, 5);
    EXPECT_EQ(pixel(odd, 1, 2), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(odd, 2, 2), (Rgba{128, 128, 128, 255}));
    EXPECT_EQ(pixel(odd, 3, 2), (Rgba{255, 255, 255, 255}));
}

// Part of the screen taller than it showed wide, 2 cells by 2 (18 x 32 pixels, shown
// 18 x 43.2): the full height of a 16 x 16 icon and 7 pixels of its width, centred.
TEST(IconImage, APartTallerThanWideBetweenTransparentSides) {
    const RgbaImage icon = iconOf(halves({0, 0, 0xAA}, {0, 0, 0xAA}, 18, 32), 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool picture = x >= 4 && x < 11;
            const Rgba expected = picture ? Rgba{0, 0, 0xAA, 255} : Rgba{0, 0, 0, 0};
            EXPECT_EQ(pixel(icon, x, y), expected) << x << ", " << y;
        }
    }
}

// The cells are cut out whole, pixel for pixel: here the two columns either side of the
// screen's middle, one on each half.
TEST(IconImage, CellsCutOutWhole) {
    const RgbImage part = cellsOf(halves({1, 2, 3}, {4, 5, 6}), 40, 25, 41, 25);
    ASSERT_EQ(part.widthPx, 2 * CELL_WIDTH_PX);
    ASSERT_EQ(part.heightPx, CELL_HEIGHT_PX);
    for (int y = 0; y < part.heightPx; ++y) {
        for (int x = 0; x < part.widthPx; ++x) {
            const RgbColor expected = x < CELL_WIDTH_PX ? RgbColor{1, 2, 3} : RgbColor{4, 5, 6};
            EXPECT_TRUE(part.at(x, y) == expected) << x << ", " << y;
        }
    }
}

// The icon's pixels as letters, a line a row: '#' light grey and white (every channel at
// least 0x80), '.' any other colour, '-' transparent.
std::string lightAndDark(const RgbaImage& icon) {
    std::string rows;
    for (int y = 0; y < icon.heightPx; ++y) {
        rows += '\n';
        for (int x = 0; x < icon.widthPx; ++x) {
            const Rgba rgba = pixel(icon, x, y);
            const bool light = rgba[0] >= 0x80 && rgba[1] >= 0x80 && rgba[2] >= 0x80;
            rows += rgba[3] == 0 ? '-' : (light ? '#' : '.');
        }
    }
    return rows;
}

struct IconLooks {
    int sizePx;
    std::string rows;
};

void PrintTo(const IconLooks& looks, std::ostream* out) {
    *out << looks.sizePx << " x " << looks.sizePx;
}

class IntroIcon : public testing::TestWithParam<IconLooks> {};

// A small icon is a mark that reads at its size: the T of the maker's letters on picture
// one, with the red band across its stem, where the whole screen would be a smudge.
TEST_P(IntroIcon, SmallSizesShowTheMakersT) {
    EXPECT_EQ(lightAndDark(introIcon(GetParam().sizePx)), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IntroIcon,
                         testing::Values(IconLooks{16, R"(
--##########..--
--###########.--
--###########.--
--###########.--
--...####.....--
--...####.....--
--...####.....--
--............--
--............--
--............--
--...####.....--
--...####.....--
--...####.....--
--...####.....--
--....###.....--
--............--)"},
                                         IconLooks{24, R"(
---###############...---
---################..---
---################..---
---################..---
---################..---
---################..---
---################..---
---....#######.......---
---....#######.......---
---.....######.......---
---.....######.......---
---..................---
---..................---
---..................---
---..................---
---.....#............---
---....#######.......---
---.....######.......---
---....#######.......---
---....#######.......---
---.....######.......---
---......#####.......---
---..................---
---..................---)"}),
                         [](const testing::TestParamInfo<IconLooks>& param) {
                             return std::to_string(param.param.sizePx);
                         });

} // namespace
