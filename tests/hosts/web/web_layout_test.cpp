// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_layout.h"

#include <gtest/gtest.h>

TEST(WebLayout, WholeRowsWhereTheyFillMostOfTheAreaElseTheFreeFit) {
    const struct {
        int widthPx;
        int heightPx;
        PixelRect expected;
    } cases[] = {
        // 800 rows, twice the image's, in an area that would take 853 freely.
        {1100, 853, {16, 26, 1067, 800}},
        // Exactly two or three rows for each of the image's.
        {1067, 800, {0, 0, 1067, 800}},
        {1920, 1200, {160, 0, 1600, 1200}},
        // Full HD: 1080 freely, 800 at whole rows would leave a quarter: the free fit.
        {1920, 1080, {240, 0, 1440, 1080}},
        // A narrow area: the width decides the free fit, 450 rows, and 400 fill enough.
        {600, 1000, {33, 300, 533, 400}},
        // Smaller than the image: the free fit.
        {320, 240, {0, 0, 320, 240}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitWholeRows(c.widthPx, c.heightPx), c.expected)
            << c.widthPx << " x " << c.heightPx;
    }
}
