// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_options.h"
#include "screens_at.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

CaptureOptions parse(const std::vector<std::string_view>& arguments) {
    return parseCaptureCommandLine(arguments);
}

TEST(CaptureOptions, ReadsPngTimesAndThePicture) {
    const CaptureOptions options = parse(
        {"--until", "9000", "--png-at", "100:a.png", "--png-at", "8000:b.png", "--picture", "2"});
    ASSERT_EQ(options.pngs.size(), 2u);
    EXPECT_EQ(options.pngs[0].atMs, 100);
    EXPECT_EQ(options.pngs[0].path, "a.png");
    EXPECT_EQ(options.pngs[1].atMs, 8000);
    EXPECT_EQ(options.pngs[1].path, "b.png");
    EXPECT_EQ(options.picture, 2);
    // Without the option the picture stays unset, so an absent choice can be told from 1 or 2.
    EXPECT_FALSE(parse({"--until", "1"}).picture.has_value());
}

TEST(CaptureOptions, RejectsAPictureOtherThanOneOrTwo) {
    // 01 would be 1 if read as a number; its refusal shows that the text itself has to be 1 or 2.
    for (const char* picture : {"0", "3", "01", "x", ""}) {
        EXPECT_THROW(parse({"--until", "1", "--picture", picture}), CommandLineError) << picture;
    }
    EXPECT_THROW(parse({"--until", "1", "--png-at", "a.png"}), CommandLineError);
}

// Any time after the picture is drawn, the frame rows stand as the picture drew them, but
// for the title line on row 2 (columns 22 to 58) and the scroller on row 24 (columns 2 to 79,
// and 80 from the end of its first pass on).
TEST(CaptureRun, FrameRowsHoldWhileTheScrollerRuns) {
    for (const int picture : {1, 2}) {
        CaptureRequest request;
        request.untilMs = 60'000;
        request.picture = picture;
        // The last time equals untilMs, so one snapshot is taken at the stop itself.
        const ScreensAt result = screensAt(request, {30'000, 45'123, 60'000});
        for (const ScreenState& snapshot : result.screens) {
            // What each frame row must hold from end to end, with the inclusive range of columns
            // that is left out of the check. Columns count from 1, so 0 to 0 leaves out nothing.
            // On row 24 the range 2 to 80 leaves just column 1 to check.
            const struct {
                int row;
                std::uint8_t character;
                std::uint8_t attribute;
                int skipFirst;
                int skipLast;
            } frame[] = {{1, 220, 15, 0, 0},  {2, ' ', 127, 22, 58}, {3, 223, 8, 0, 0},
                         {23, 220, 15, 0, 0}, {24, ' ', 127, 2, 80}, {25, 223, 8, 0, 0}};
            for (const auto& line : frame) {
                for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
                    if (column >= line.skipFirst && column <= line.skipLast) {
                        continue;
                    }
                    // A cell is two bytes, the character and then its attribute, so the attribute
                    // is at offset + 1.
                    const std::size_t offset = cellOffset(column, line.row);
                    // ASSERT ends the test at the first wrong cell, which keeps one shifted row
                    // from reporting a failure per column.
                    ASSERT_EQ(snapshot.cells[offset], line.character)
                        << "picture " << picture << ", column " << column << ", row " << line.row;
                    ASSERT_EQ(snapshot.cells[offset + 1], line.attribute)
                        << "picture " << picture << ", column " << column << ", row " << line.row;
                }
            }
        }
    }
}

} // namespace
