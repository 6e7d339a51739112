// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_run.h"
#include "measure/first_pass_schedule.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>

TEST(CaptureRun, ASnapshotHoldsEveryWriteScheduledAtOrBeforeItsTime) {
    const std::int64_t frameMs = firstScrollerFrameMs();
    CaptureRequest request;
    request.untilMs = frameMs + 80;
    request.snapshotAtMs = {frameMs, frameMs - 1, frameMs + 80, frameMs + 79, 0};
    const CaptureResult result = runCapture(request);
    EXPECT_FALSE(result.programEnded);
    EXPECT_EQ(result.endMs, frameMs + 80);
    ASSERT_EQ(result.snapshots.size(), 5u);

    const auto scrollerHead = [](const ScreenState& snapshot) {
        return rowText(snapshot.cells, 24, 78, 79);
    };
    EXPECT_EQ(scrollerHead(result.snapshots[1]), "  ");
    EXPECT_EQ(scrollerHead(result.snapshots[0]), " T");
    EXPECT_EQ(scrollerHead(result.snapshots[3]), " T");
    EXPECT_EQ(scrollerHead(result.snapshots[2]), "T.");
    EXPECT_EQ(result.snapshots[0].cursorColumn, 80);
    EXPECT_EQ(result.snapshots[0].cursorRow, 24);
    EXPECT_EQ(result.snapshots[0].textAttr, 0x71);
    EXPECT_TRUE(result.snapshots[0].cursorHidden);
    EXPECT_TRUE(result.snapshots[4].cursorHidden);
}

TEST(CaptureRun, DumpAndToneFormats) {
    ScreenState snapshot;
    snapshot.cells[0] = 'A';
    snapshot.cells[3999] = 0x71;
    snapshot.cursorColumn = 80;
    snapshot.cursorRow = 25;
    snapshot.textAttr = 0x1E;
    snapshot.cursorHidden = true;
    const std::vector<std::uint8_t> bytes = dumpBytes(snapshot);
    ASSERT_EQ(bytes.size(), 4004u);
    EXPECT_EQ(bytes[0], 'A');
    EXPECT_EQ(bytes[3999], 0x71);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 4000, bytes.end())),
              (std::vector<std::uint8_t>{80, 25, 0x1E, 1}));
    EXPECT_EQ(tonesText({{0, 81}, {5, 109}, {60, 0}}), "0 81\n5 109\n60 off\n");
}
