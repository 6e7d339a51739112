// SPDX-License-Identifier: GPL-2.0-or-later
// The capture tool's options: what each command line sets, and the one line of each usage
// error.
#include "capture_options.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace {

CaptureOptions parse(const std::vector<std::string_view>& arguments) {
    return parseCaptureCommandLine(arguments);
}

// Turns the outcome into text that can be compared: the message of the CommandLineError, or the
// word accepted when nothing is thrown. A bad command line that gets through therefore shows up as
// a mismatch. Other exception types are not caught and fail the test by themselves.
std::string errorOf(const std::vector<std::string_view>& arguments) {
    try {
        parse(arguments);
    } catch (const CommandLineError& error) {
        return error.what();
    }
    return "accepted";
}

} // namespace

// The line has to satisfy the rules between options too, or it would be refused: the key times 100
// and 250 and the break at 7 come before --until 9000, and --fps and --scale come with --video.
TEST(CaptureOptions, ReadsEveryOption) {
    const CaptureOptions options =
        parse({"--until",   "9000",    "--key-at",   "100",       "--key-at",      "250",
               "--key",     "13",      "--break-at", "7",         "--time-of-day", "23:59:58.99",
               "--dump-at", "5:a.bin", "--dump-at",  "0:dir/b:c", "--tones",       "t.txt",
               "--png-at",  "8:p.png", "--picture",  "2",         "--wav",         "s.wav",
               "--video",   "v.MKV",   "--fps",      "30",        "--scale",       "3",
               "--cast",    "c.cast"});
    EXPECT_EQ(options.untilMs, 9000);
    // A repeated --key-at with a different value is accepted: the times gather in a list in the
    // order given, where a second, different --until or --wav is refused.
    EXPECT_EQ(options.keyAtMs, (std::vector<std::int64_t>{100, 250}));
    EXPECT_EQ(options.keyCode, 13);
    EXPECT_EQ(options.breakAtMs, (std::vector<std::int64_t>{7}));
    // An ASSERT ends the test here if the optional is empty, so the lines below do not read
    // through an empty one. The size check on the dumps guards the indexing in the same way.
    ASSERT_TRUE(options.timeOfDay);
    EXPECT_EQ(options.timeOfDay->hours, 23);
    EXPECT_EQ(options.timeOfDay->minutes, 59);
    EXPECT_EQ(options.timeOfDay->seconds, 58);
    EXPECT_EQ(options.timeOfDay->hundredths, 99);
    ASSERT_EQ(options.dumps.size(), 2u);
    EXPECT_EQ(options.dumps[1].atMs, 0);
    // Only the first colon separates time from file: 0:dir/b:c is time 0 and the path dir/b:c.
    EXPECT_EQ(options.dumps[1].path, "dir/b:c");
    EXPECT_EQ(options.tonesPath, "t.txt");
    ASSERT_EQ(options.pngs.size(), 1u);
    EXPECT_EQ(options.pngs[0].atMs, 8);
    EXPECT_EQ(options.picture, 2);
    EXPECT_EQ(options.wavPath, "s.wav");
    EXPECT_EQ(options.videoPath, "v.MKV");
    ASSERT_TRUE(options.videoFormat);
    // The ending is matched without regard to case, and the format found carries its own
    // lower-case spelling, so v.MKV gives .mkv while videoPath keeps the name as typed. STREQ
    // compares the characters, not the pointers.
    EXPECT_STREQ(options.videoFormat->extension, ".mkv");
    EXPECT_EQ(options.video.fps, 30);
    EXPECT_EQ(options.video.scale, 3);
    EXPECT_EQ(options.castPath, "c.cast");
}

// The grammar the intro has: a value after '=' or as the next argument, -h and -V, "--".
TEST(CaptureOptions, TakesAValueAfterAnEqualsSignAsAfterASpace) {
    // Only the first equals sign ends the option name, so --dump-at=5:a=b leaves 5:a=b as the
    // value and a=b as the path. Both spellings of --key-at add to the same list. The closing --
    // has nothing after it and is accepted.
    const CaptureOptions options = parse(
        {"--picture=1", "--until=5000", "--key-at=10", "--key-at", "20", "--dump-at=5:a=b", "--"});
    EXPECT_EQ(options.picture, 1);
    EXPECT_EQ(options.untilMs, 5000);
    EXPECT_EQ(options.keyAtMs, (std::vector<std::int64_t>{10, 20}));
    ASSERT_EQ(options.dumps.size(), 1u);
    EXPECT_EQ(options.dumps[0].path, "a=b");
    // Help and version are accepted without --key-at, --break-at or --until, one of which a run
    // needs.
    EXPECT_TRUE(parse({"-h"}).help);
    EXPECT_TRUE(parse({"-V"}).version);
    EXPECT_TRUE(parse({"-Vh"}).version);
    // What follows --help or --version is not read, and need not make a run.
    EXPECT_TRUE(parse({"--version", "--bogus"}).version);
    EXPECT_TRUE(parse({"--tones", "t.txt", "--help", "--until"}).help);
}

TEST(CaptureOptions, AnOptionGivenTwiceWithTheSameValueIsTakenOnce) {
    // The repeat counts as the same whichever way it is spelled: --until 5 and --until=5 agree.
    // Different values are refused in the table of errors below.
    const CaptureOptions options =
        parse({"--until", "5", "--tones", "t.txt", "--until=5", "--tones", "t.txt"});
    EXPECT_EQ(options.untilMs, 5);
    EXPECT_EQ(options.tonesPath, "t.txt");
}

// The run holds the millisecond it stops at, so a key then is still pressed; one after it
// never would be.
TEST(CaptureOptions, TakesAKeyOrABreakUpToTheStopOfTheRun) {
    // The limit is inclusive: 500 against --until 500 passes, while 30001 against 30000 is refused
    // in the table below.
    const CaptureOptions options =
        parse({"--until", "500", "--key-at", "500", "--break-at", "500"});
    EXPECT_EQ(options.keyAtMs, (std::vector<std::int64_t>{500}));
    EXPECT_EQ(options.breakAtMs, (std::vector<std::int64_t>{500}));
}

TEST(CaptureOptions, RefusesBadCommandLinesWithTheOneLineThatSaysWhy) {
    // Rows that test another option carry --until 1 or a key time, since otherwise the missing end
    // of the run could be reported instead. The time limit is tried just past the edge,
    // 1000000000001, and with 99999999999999999999, which does not fit in 64 bits and must be
    // refused rather than wrap round. --fps 60 is inside the general range of 1 to 1000 but over
    // the 50 allowed for .gif, so that check depends on both options. The --break-at row gives
    // --until second, so the comparison cannot depend on their order.
    const struct {
        std::vector<std::string_view> arguments;
        std::string line;
    } cases[] = {
        {{}, "the intro runs until a key is pressed; give --key-at, --break-at or --until"},
        {{"--tones", "t.txt"},
         "the intro runs until a key is pressed; give --key-at, --break-at or --until"},
        {{"--until"}, "option '--until' needs a value: milliseconds from 0 to 1000000000000"},
        {{"--until", "-5"},
         "option '--until' takes milliseconds from 0 to 1000000000000, not '-5'"},
        {{"--until=12x"}, "option '--until' takes milliseconds from 0 to 1000000000000, not '12x'"},
        {{"--until", ""}, "option '--until' takes milliseconds from 0 to 1000000000000, not ''"},
        {{"--until", "1000000000001"},
         "option '--until' takes milliseconds from 0 to 1000000000000, not '1000000000001'"},
        {{"--key-at", "99999999999999999999"},
         "option '--key-at' takes milliseconds from 0 to 1000000000000, not "
         "'99999999999999999999'"},
        {{"--key-at", "1", "--key", "256"},
         "option '--key' takes a character code from 0 to 255, not '256'"},
        {{"--until", "1", "--time-of-day", "24:00:00.00"},
         "option '--time-of-day' takes HH:MM:SS.cc, not '24:00:00.00'"},
        {{"--until", "1", "--time-of-day=12:00:00"},
         "option '--time-of-day' takes HH:MM:SS.cc, not '12:00:00'"},
        {{"--until", "1", "--time-of-day", "-1:00:00.00"},
         "option '--time-of-day' takes HH:MM:SS.cc, not '-1:00:00.00'"},
        {{"--until", "1", "--dump-at", "100"}, "option '--dump-at' takes MS:FILE, not '100'"},
        {{"--until", "1", "--dump-at", "100:"}, "option '--dump-at' takes MS:FILE, not '100:'"},
        {{"--until", "1", "--png-at", "x:f"}, "option '--png-at' takes MS:FILE, not 'x:f'"},
        {{"--until", "1", "--picture", "01"}, "option '--picture' takes 1 or 2, not '01'"},
        {{"--until", "1", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--until", "1", "-x"}, "unknown option '-x'"},
        {{"--until", "1", "--help=me"}, "option '--help' takes no value"},
        {{"--until", "1", "run"}, "unexpected argument 'run'"},
        {{"--until", "1", "--", "--help"}, "unexpected argument '--help'"},
        {{"--until", "1", "--video", "a.avi"},
         "option '--video' takes a file ending .mp4, .webm, .mkv or .gif, not 'a.avi'"},
        {{"--until", "1", "--video", "a.mp4", "--scale", "0"},
         "option '--scale' takes a whole number from 1 to 8, not '0'"},
        {{"--until", "1", "--video", "a.mp4", "--fps", "1001"},
         "option '--fps' takes a whole number from 1 to 1000, not '1001'"},
        {{"--until", "1", "--video", "a.gif", "--fps", "60"},
         "--fps for a .gif file is from 1 to 50, not 60"},
        {{"--until", "1", "--fps=30"}, "--fps goes with --video"},
        {{"--until", "1", "--scale", "2"}, "--scale goes with --video"},
        // A file asked for must not be dropped for the one named after it.
        {{"--until", "1", "--wav", "a.wav", "--wav", "b.wav"},
         "'--wav=a.wav' and '--wav=b.wav' cannot both be given"},
        {{"--until", "1", "--until=2"}, "'--until=1' and '--until=2' cannot both be given"},
        {{"--until", "1", "--tones", ""}, "option '--tones' takes a file name, not ''"},
        {{"--until", "1", "--wav="}, "option '--wav' takes a file name, not ''"},
        {{"--until", "1", "--cast", ""}, "option '--cast' takes a file name, not ''"},
        {{"--until", "1", "--video", ""},
         "option '--video' takes a file ending .mp4, .webm, .mkv or .gif, not ''"},
        // The key would never come: the run is stopped before it.
        {{"--until", "30000", "--key-at", "10", "--key-at", "30001"},
         "--key-at 30001 is after the run stops (--until 30000): that key would never come"},
        {{"--break-at", "9000", "--until", "5000"},
         "--break-at 9000 is after the run stops (--until 5000): that Ctrl-Break would never "
         "come"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(c.arguments), c.line);
    }
}
