// SPDX-License-Identifier: GPL-2.0-or-later
#include "long_video.h"
#include "output_file.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t HOUR_MS = 3'600'000;

} // namespace

TEST(LongVideo, IsRefusedPastWhatItsFormatHolds) {
    struct Case {
        const char* path;
        VideoSettings settings;
        std::int64_t longestMs;
    };
    // An MP4's index of at most 28 bytes a picture and 24 an AAC frame in 4 GiB; FLAC's
    // 36-bit count of samples at 48 kHz.
    const Case cases[] = {
        {"show.mp4", {}, 1'531'159'272},
        {"show.mp4", {2, 240}, 547'469'950},
        {"show.mkv", {}, 1'431'655'765},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        const VideoFormat format = *videoFormatFor(test.path);
        EXPECT_NO_THROW(
            refuseTooLongVideo(test.path, format, test.settings, {test.longestMs, true}));
        EXPECT_THROW(
            refuseTooLongVideo(test.path, format, test.settings, {test.longestMs + 1, true}),
            OutputError);
    }
    for (const char* path : {"show.webm", "show.gif"}) {
        EXPECT_NO_THROW(
            refuseTooLongVideo(path, *videoFormatFor(path), {}, {1'000'000'000'000, true}));
    }
}

TEST(LongVideo, PastAnHourIsToldItsLengthAndAboutItsSize) {
    struct Case {
        const char* path;
        VideoSettings settings;
        RunLength length;
        const char* note; // empty for none
    };
    const Case cases[] = {
        {"show.mp4", {}, {HOUR_MS, true}, ""},
        {"show.mp4",
         {},
         {2 * HOUR_MS, true},
         "the video will last 7200000 ms (about 2.0 hours) and take about 675 MB"},
        // At a fixed rate an .mkv's every frame is whole, where at its own it is a change's.
        {"show.mkv",
         {2, 50},
         {2 * HOUR_MS, true},
         "the video will last 7200000 ms (about 2.0 hours) and take about 7.4 GB"},
        {"show.gif",
         {1, std::nullopt},
         {7 * 24 * HOUR_MS, false},
         "the video will last 604800000 ms or more (about 7.0 days) and take about 6.9 GB or more"},
        {"show.webm",
         {},
         {1'000'000'000'000, true},
         "the video will last 1000000000000 ms (about 31.7 years) and take about 58 TB"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.note);
        const std::optional<std::string> note =
            longVideoNote(*videoFormatFor(test.path), test.settings, test.length);
        EXPECT_EQ(note.value_or(""), test.note);
    }
}
