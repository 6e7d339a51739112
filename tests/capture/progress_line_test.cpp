// SPDX-License-Identifier: GPL-2.0-or-later
#include "progress_bar.h"

#include <gtest/gtest.h>

TEST(ProgressLine, SaysTheRunsTotalOrTheBoundItRunsTo) {
    struct Case {
        std::int64_t doneMs;
        RunLength length;
        const char* expected;
    };
    const Case cases[] = {
        {15'000,
         {30'573, true},
         "[##############................] 15.0 s of 30.6 s, 7.5x real time"},
        {1'800'000,
         {3'600'000, false},
         "[###############...............] 1800.0 s of at least 3600.0 s, 900.0x real time"},
        // Past its bound, a run is at least as long as it has come.
        {3'600'480,
         {3'600'000, false},
         "[##############################] 3600.5 s of at least 3600.5 s, 1800.2x real time"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(progressLine(test.doneMs, test.length, 2.0), test.expected);
    }
}
