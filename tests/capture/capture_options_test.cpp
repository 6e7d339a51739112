// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_options.h"

#include <gtest/gtest.h>

namespace {

std::string errorOf(const std::vector<std::string>& arguments) {
    try {
        parseCaptureOptions(arguments);
    } catch (const UsageError& error) {
        return error.what();
    }
    return "";
}

} // namespace

TEST(CaptureOptions, ReadsEveryOption) {
    const CaptureOptions options =
        parseCaptureOptions({"--until", "9000", "--key-at", "100", "--key-at", "250", "--key", "13",
                             "--break-at", "7", "--time-of-day", "23:59:58.99", "--dump-at",
                             "5:a.bin", "--dump-at", "0:dir/b:c", "--tones", "t.txt"});
    EXPECT_EQ(options.untilMs, 9000);
    EXPECT_EQ(options.keyAtMs, (std::vector<std::int64_t>{100, 250}));
    EXPECT_EQ(options.keyCode, 13);
    EXPECT_EQ(options.breakAtMs, (std::vector<std::int64_t>{7}));
    ASSERT_TRUE(options.timeOfDay);
    EXPECT_EQ(options.timeOfDay->hours, 23);
    EXPECT_EQ(options.timeOfDay->hundredths, 99);
    ASSERT_EQ(options.dumps.size(), 2u);
    EXPECT_EQ(options.dumps[1].atMs, 0);
    EXPECT_EQ(options.dumps[1].path, "dir/b:c");
    EXPECT_EQ(options.tonesPath, "t.txt");
}

TEST(CaptureOptions, RefusesBadCommandLinesWithOneLineThatSaysWhy) {
    const struct {
        std::vector<std::string> arguments;
        std::string reason;
    } cases[] = {
        {{}, "give --key-at, --break-at or --until"},
        {{"--tones", "t.txt"}, "give --key-at, --break-at or --until"},
        {{"--until"}, "--until needs a value"},
        {{"--until", "-5"}, "not '-5'"},
        {{"--until", "12x"}, "not '12x'"},
        {{"--until", ""}, "not ''"},
        {{"--key-at", "99999999999999999999"}, "whole number"},
        {{"--key-at", "1", "--key", "256"}, "--key must be a whole number from 0 to 255"},
        {{"--until", "1", "--time-of-day", "24:00:00.00"}, "HH:MM:SS.cc"},
        {{"--until", "1", "--time-of-day", "12:00:00"}, "HH:MM:SS.cc"},
        {{"--until", "1", "--time-of-day", "1a:00:00.00"}, "HH:MM:SS.cc"},
        {{"--until", "1", "--dump-at", "100"}, "--dump-at takes MS:FILE"},
        {{"--until", "1", "--dump-at", "100:"}, "--dump-at takes MS:FILE"},
        {{"--until", "1", "--dump-at", "x:f"}, "not 'x'"},
        {{"--until", "1", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--until", "1", "--video", "a.mp4", "--scale", "0"}, "from 1 to 8, not '0'"},
        {{"--until", "1", "--video", "a.mp4", "--scale", "9"}, "from 1 to 8, not '9'"},
        {{"--until", "1", "--video", "a.mp4", "--fps", "0"}, "from 1 to 1000, not '0'"},
        {{"--until", "1", "--video", "a.mp4", "--fps", "1001"}, "from 1 to 1000, not '1001'"},
        // A file asked for must not be dropped for the one named after it.
        {{"--until", "1", "--wav", "a.wav", "--wav", "b.wav"},
         "'--wav a.wav' and '--wav b.wav' cannot both be given"},
        {{"--until", "1", "--until", "2"}, "'--until 1' and '--until 2' cannot both be given"},
        {{"--until", "1", "--tones", ""}, "--tones takes a file name, not ''"},
        {{"--until", "1", "--wav", ""}, "--wav takes a file name, not ''"},
        {{"--until", "1", "--cast", ""}, "--cast takes a file name, not ''"},
    };
    for (const auto& c : cases) {
        const std::string message = errorOf(c.arguments);
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        // The tool's name is the entry's to put before it.
        EXPECT_NE(message.rfind("iron-vanguards-capture: ", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(CaptureOptions, AnOptionGivenTwiceWithTheSameValueIsTakenOnce) {
    const CaptureOptions options = parseCaptureOptions(
        {"--until", "5", "--tones", "t.txt", "--until", "5", "--tones", "t.txt"});
    EXPECT_EQ(options.untilMs, 5);
    EXPECT_EQ(options.tonesPath, "t.txt");
}

TEST(CaptureOptions, HelpAndVersionNeedNothingElse) {
    EXPECT_TRUE(parseCaptureOptions({"--help"}).help);
    EXPECT_TRUE(parseCaptureOptions({"--version"}).version);
    EXPECT_TRUE(parseCaptureOptions({"--version", "--bogus"}).version);
}
