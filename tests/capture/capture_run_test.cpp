// SPDX-License-Identifier: GPL-2.0-or-later
#include "measure/first_pass_schedule.h"
#include "screens_at.h"
#include "support/screen_text.h"
#include "tones_output.h"

#include <gtest/gtest.h>

TEST(CaptureRun, ASnapshotHoldsEveryWriteScheduledAtOrBeforeItsTime) {
    const std::int64_t frameMs = firstScrollerFrameMs();
    CaptureRequest request;
    request.untilMs = frameMs + 80;
    // The screens come back in the order of the times asked for, not in time order: index 1 is 1
    // ms before the first scroller frame, 0 is at it, 3 is 79 ms after it, 2 is at the stop 80 ms
    // after it, and 4 is at time 0.
    const ScreensAt result =
        screensAt(request, {frameMs, frameMs - 1, frameMs + 80, frameMs + 79, 0});
    EXPECT_FALSE(result.end.programEnded);
    EXPECT_EQ(result.end.endMs, frameMs + 80);
    ASSERT_EQ(result.screens.size(), 5u);

    const auto scrollerHead = [](const ScreenState& snapshot) {
        return rowText(snapshot.cells, 24, 78, 79);
    };
    EXPECT_EQ(scrollerHead(result.screens[1]), "  ");
    EXPECT_EQ(scrollerHead(result.screens[0]), " T");
    EXPECT_EQ(scrollerHead(result.screens[3]), " T");
    // The next frame is written 80 ms after the first and moves the text one column left: the T
    // goes from column 79 to 78 and the next character follows it.
    EXPECT_EQ(scrollerHead(result.screens[2]), "T.");
    EXPECT_EQ(result.screens[0].cursorColumn, 80);
    EXPECT_EQ(result.screens[0].cursorRow, 24);
    EXPECT_EQ(result.screens[0].textAttr, 0x71);
    EXPECT_TRUE(result.screens[0].cursorHidden);
    EXPECT_TRUE(result.screens[4].cursorHidden);
}

TEST(CaptureRun, DumpAndToneFormats) {
    ScreenState snapshot;
    snapshot.cells[0] = 'A';
    // 80 columns by 25 rows at two bytes a cell make 4000 bytes, so 3999 is the attribute of the
    // bottom right cell.
    snapshot.cells[3999] = 0x71;
    snapshot.cursorColumn = 80;
    snapshot.cursorRow = 25;
    snapshot.textAttr = 0x1E;
    snapshot.cursorHidden = true;
    const std::vector<std::uint8_t> bytes = dumpBytes(snapshot);
    ASSERT_EQ(bytes.size(), 4004u);
    EXPECT_EQ(bytes[0], 'A');
    EXPECT_EQ(bytes[3999], 0x71);
    // After the cells come four bytes: cursor column, cursor row, text attribute and 1 for a
    // hidden cursor.
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 4000, bytes.end())),
              (std::vector<std::uint8_t>{80, 25, 0x1E, 1}));
    EXPECT_EQ(toneLine({5, 109}) + toneLine({60, 0}), "5 109\n60 off\n");
}

TEST(CaptureRun, TheLengthBeforeTheRunIsWhereItWillEndOrTheBoundItRunsTo) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> untilMs;
        std::vector<std::int64_t> keyAtMs;
        std::vector<std::int64_t> breakAtMs;
        RunLength expected;
    };
    // The key at 30'000 is seen when its tune step ends at 30'073, and the 500 ms wipe brings the
    // end to 30'573. In the last case the length is just the key's own time, marked as not exact.
    const std::vector<Case> cases = {
        {"stopped", 45'000, {}, {}, {45'000, true}},
        {"a key ends it after its tune step and the wipe",
         std::nullopt,
         {30'000},
         {},
         {30'573, true}},
        {"Ctrl-Break ends it at the next write", 60'000, {}, {9'000}, {9'033, true}},
        {"stopped before the key", 20'000, {30'000}, {}, {20'000, true}},
        {"a key past the hour", std::nullopt, {4'000'000}, {}, {4'000'000, false}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CaptureRequest request;
        request.untilMs = test.untilMs;
        request.keyAtMs = test.keyAtMs;
        request.breakAtMs = test.breakAtMs;
        request.timeOfDay = {12, 0, 0, 0};
        const RunLength length = expectedLength(request);
        EXPECT_EQ(length.ms, test.expected.ms);
        EXPECT_EQ(length.exact, test.expected.exact);
    }
}
