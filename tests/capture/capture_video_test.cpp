// SPDX-License-Identifier: GPL-2.0-or-later
// The tool's video and terminal recording outputs, run as a user runs them: what the files
// hold in outline (the video module's own tests decode them frame by frame), the requests
// refused before the run, and the progress bar.
#include "tool_process.h"
#include "video/decoded_video.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Every test runs the tool as a child process with a list of arguments, then judges it by its exit
// status, what it printed and the files it left. The fixture gives each test an empty directory of
// its own, so a count of its entries shows whether a refused or failed run left something behind.
// The shape that refusals share is checked in one helper; another puts a pseudo-terminal in place
// of standard error, because the progress bar is drawn only there. The tests of a full disk mount
// a small tmpfs, and skip where mounting is not permitted.
struct CaptureVideo : ::testing::Test {
    void SetUp() override {
        // The process id and the test's name keep apart tests that run at the same time. An id can
        // come round again, so what an earlier process left under the same name is removed before
        // the directory is made.
        directory = fs::temp_directory_path() /
                    ("intro-capture-video-" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override { fs::remove_all(directory); }

    std::string path(const std::string& name) const { return (directory / name).string(); }
    // Counts the direct entries, hidden files and links included, so a temporary file left beside
    // an output counts as well. What lies in a subdirectory does not.
    std::size_t fileCount() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
    }

    fs::path directory;
};

// Checks a run that ended with status 2 and one line of reason. The caller's text decides which
// form is expected: if it holds "cannot write", the reason stands alone; otherwise the pointer to
// --help must follow it.
void expectRefused(const ToolRun& run, const std::string& start) {
    EXPECT_TRUE(run.exitedWith(2)) << run.errors;
    // A backward search from position 0 can match only at position 0, so this is a test of the
    // prefix. The rest of the line, such as the system's own reason, is left open.
    EXPECT_EQ(run.errors.rfind(start, 0), 0u) << run.errors;
    // A wrong command line has a second line, the one that points to --help.
    std::string_view reason = run.errors;
    if (start.find("cannot write") == std::string::npos) {
        const std::string_view tryHelp =
            "Try 'iron-vanguards-capture --help' for more information.\n";
        EXPECT_TRUE(reason.ends_with(tryHelp)) << run.errors;
        // The check above does not stop the test when it fails, and removing more than the view
        // holds is undefined, so the length is capped for errors shorter than the hint.
        reason.remove_suffix(std::min(tryHelp.size(), reason.size()));
    }
    EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(run.output, "");
}

// Runs the tool with its standard error on a pseudo-terminal of the given width, and
// gives back what the terminal was sent.
struct TerminalRun {
    ToolRun run;
    // The raw bytes in the order they were written, carriage returns and escape sequences
    // included, not the screen they add up to.
    std::string shown;
};

// The terminal is read only after the run has ended, so what a run shows has to fit in the
// pseudo-terminal's buffer.
TerminalRun runOnTerminal(const std::vector<std::string>& arguments, unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    int terminal = -1;
    int device = -1;
    if (openpty(&terminal, &device, nullptr, nullptr, &size) != 0) {
        // An exception, because GoogleTest's fatal assertions can be used only in functions that
        // return void. The test that called fails with this message.
        throw std::runtime_error("no pseudo-terminal");
    }
    // The replacement of standard error is made in the child's setup, so the test's own standard
    // error stays where it was.
    TerminalRun result{runTool(arguments, [device]() { dup2(device, STDERR_FILENO); }), ""};
    close(device);
    char buffer[4096];
    // Without this the last read could wait for more output. Now it fails once the buffer is
    // empty, and the loop takes an error and an end alike as the end of the text.
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    for (ssize_t count = 0; (count = read(terminal, buffer, sizeof buffer)) > 0;) {
        result.shown.append(buffer, static_cast<std::size_t>(count));
    }
    close(terminal);
    return result;
}

// A run of years that the tool starts rather than refuses or announces ends by its
// processor time, instead of holding up the test for good.
void stopAStartedRun() {
    constexpr rlim_t CPU_SECONDS = 20;
    // With the hard limit equal to the soft one, the kernel ends the process outright at 20 s of
    // processor time. The limit outlasts the exec, and time spent waiting does not count towards
    // it.
    const rlimit limit{CPU_SECONDS, CPU_SECONDS};
    setrlimit(RLIMIT_CPU, &limit);
}

} // namespace

TEST_F(CaptureVideo, WritesTheVideoWithItsSoundAndTheRecordingBesideIt) {
    const ToolRun run =
        runTool({"--until", "1500", "--time-of-day", "12:00:00.00", "--video", path("show.mp4"),
                 "--scale", "1", "--fps", "50", "--cast", path("show.cast")});
    ASSERT_TRUE(run.exitedWith(0)) << run.errors;
    EXPECT_EQ(run.output, "stopped at 1500\n");
    EXPECT_EQ(run.errors, "") << "no progress bar when standard error is not a terminal";

    const DecodedFile file = probeFile(path("show.mp4"));
    // A missing stream is a null pointer, so these two checks must stop the test before the lines
    // below look inside.
    ASSERT_NE(file.video(), nullptr);
    ASSERT_NE(file.audio(), nullptr);
    EXPECT_EQ(file.video()->codec, "h264");
    EXPECT_EQ(file.video()->width, 720);
    EXPECT_EQ(file.video()->packets, 75) << "1.5 s at 50 frames a second";
    EXPECT_EQ(file.audio()->codec, "aac");
    // The tolerance is one AAC frame, 1024 samples at 48 kHz or about 21 ms, since the encoder
    // works in whole frames.
    EXPECT_NEAR(file.audio()->durationSeconds, 1.5, 1024.0 / 48'000);

    std::ifstream cast(path("show.cast"));
    std::string header;
    std::getline(cast, header);
    EXPECT_EQ(header.rfind("{\"version\": 2, \"width\": 80, \"height\": 25", 0), 0u) << header;
    std::string event;
    std::getline(cast, event);
    EXPECT_EQ(event.rfind("[0.000, \"o\", \"", 0), 0u) << event;
}

TEST_F(CaptureVideo, FfmpegIsLoadedOnlyByARunThatWritesAVideo) {
    // The dynamic loader names each library it loads on standard error.
    const ChildSetup traceLoading = [] { setenv("LD_DEBUG", "files", 1); };
    // Tones, a PNG, a WAV file and a recording are asked for together, so one run shows that none
    // of the four brings in the library.
    const ToolRun without = runTool({"--until", "100", "--time-of-day", "12:00:00.00", "--tones",
                                     path("tones.txt"), "--png-at", "50:" + path("screen.png"),
                                     "--wav", path("sound.wav"), "--cast", path("show.cast")},
                                    traceLoading);
    ASSERT_TRUE(without.exitedWith(0)) << without.errors;
    EXPECT_EQ(without.errors.find("libavcodec"), std::string::npos) << without.errors;

    // The counterpart that gives the check above its meaning: the same trace does name the library
    // when a video is written, so its absence there is not just a silent loader.
    const ToolRun with =
        runTool({"--until", "100", "--time-of-day", "12:00:00.00", "--video", path("show.gif")},
                traceLoading);
    ASSERT_TRUE(with.exitedWith(0)) << with.errors;
    EXPECT_NE(with.errors.find("libavcodec"), std::string::npos) << with.errors;
}

TEST_F(CaptureVideo, RequestsItCannotMakeAreOneLineAndExitTwoBeforeTheRun) {
    // Each case is the arguments and how the error must begin. The rates lie outside the range
    // their message gives: 241 is one past the 240 for .mp4, and 60 is past the 50 for .gif.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--video", path("show.avi")},
         "iron-vanguards-capture: option '--video' takes a file ending .mp4"},
        {{"--video", path("show")},
         "iron-vanguards-capture: option '--video' takes a file ending .mp4"},
        {{"--video", path("show.gif"), "--fps", "60"},
         "iron-vanguards-capture: --fps for a .gif file is from 1 to 50, not 60"},
        {{"--video", path("show.mp4"), "--fps", "241"},
         "iron-vanguards-capture: --fps for a .mp4 file is from 1 to 240, not 241"},
        {{"--video", path("show.mp4"), "--scale", "9"},
         "iron-vanguards-capture: option '--scale' takes a whole number"},
        {{"--fps", "50"}, "iron-vanguards-capture: --fps goes with --video"},
        {{"--scale", "3"}, "iron-vanguards-capture: --scale goes with --video"},
        {{"--video", path("no/such/show.mp4")},
         "iron-vanguards-capture: cannot write '" + path("no/such/show.mp4") + "': "},
        {{"--cast", path("no/such/show.cast")},
         "iron-vanguards-capture: cannot write '" + path("no/such/show.cast") + "': "},
    };
    for (const auto& [arguments, start] : cases) {
        std::vector<std::string> command = {"--key-at", "30000"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        SCOPED_TRACE(arguments.back());
        expectRefused(runTool(command), start);
        // The cases share the directory, so this is checked after each one, and a stray file shows
        // up at the case that made it.
        EXPECT_EQ(fileCount(), 0u);
    }
}

TEST_F(CaptureVideo, ARunLongerThanTheFormatHoldsIsRefusedBeforeIt) {
    // The limits follow from the formats. At 30 pictures a second an MP4's index grows by 30 x 28
    // bytes and 46.875 AAC frames x 24, or 1965 bytes a second, which fills 4 GiB in about 2.19
    // million seconds. The .mkv limit is 2^36 samples at 48 kHz, 1431655.765 s. With --key-at the
    // length is only a lower bound, hence "or more".
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--until", "1000000000000", "--video", path("show.mp4")},
         "the run lasts 1000000000000 ms (about 31.7 years); past 1531159272 ms"},
        {{"--key-at", "100000000000", "--video", path("show.mp4"), "--fps", "30"},
         "the run lasts 100000000000 ms or more (about 3.2 years); past 2185700640 ms"},
        {{"--until", "1000000000000", "--video", path("show.mkv")},
         "the run lasts 1000000000000 ms (about 31.7 years); past 1431655765 ms"},
    };
    for (const auto& [arguments, reason] : cases) {
        SCOPED_TRACE(reason);
        // The video's path is taken as the fourth argument, so a new case must keep it in that
        // place. The processor limit matters only if a run is started after all.
        expectRefused(runTool(arguments, stopAStartedRun),
                      "iron-vanguards-capture: cannot write '" + arguments[3] + "': " + reason);
        EXPECT_EQ(fileCount(), 0u);
    }
}

TEST_F(CaptureVideo, ALongRunSaysHowLongAndLargeItsVideoWillBeBeforeItStarts) {
    std::array<int, 2> errors{};
    ASSERT_EQ(pipe(errors.data()), 0);
    // Started without waiting for its end, because the line has to be read while the tool is still
    // at work on a run that would last far too long.
    const pid_t tool =
        startTool({"--until", "1000000000000", "--video", path("show.webm")}, [&errors] {
            stopAStartedRun();
            dup2(errors[1], STDERR_FILENO);
        });
    // While the test held a writing end of its own, the read below would never see the end of the
    // pipe if the tool died without finishing its line.
    close(errors[1]);
    std::string line;
    char byte = 0;
    // Stops at the first newline or at the end of the pipe, so the test goes on as soon as the
    // announcement is complete.
    while (read(errors[0], &byte, 1) == 1 && byte != '\n') {
        line += byte;
    }
    // The run it announced is not wanted: its temporary file goes with it.
    kill(tool, SIGTERM);
    int status = 0;
    // The tool has to be gone before the files are counted, as it removes its temporary file on
    // the way out.
    waitpid(tool, &status, 0);
    close(errors[0]);
    EXPECT_EQ(line, "iron-vanguards-capture: the video will last 1000000000000 ms (about 31.7 "
                    "years) and take about 58 TB");
    // It must die of SIGTERM itself, not exit with a status or run into the processor limit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(fileCount(), 0u);
}

TEST_F(CaptureVideo, AVideoThatCannotBeWrittenLeavesNoneOfTheRunsFiles) {
    // The video goes to a device that takes nothing; the WAV file beside it is not placed.
    fs::create_symlink("/dev/full", path("full.mp4"));
    const ToolRun run = runTool({"--until", "500", "--time-of-day", "12:00:00.00", "--wav",
                                 path("sound.wav"), "--video", path("full.mp4"), "--scale", "1"});
    EXPECT_TRUE(run.exitedWith(2)) << run.errors;
    EXPECT_EQ(
        run.errors.rfind("iron-vanguards-capture: cannot write '" + path("full.mp4") + "': ", 0),
        0u)
        << run.errors;
    EXPECT_FALSE(fs::exists(path("sound.wav")));
    // The link counts as one entry. The tool must neither put a file in its place nor remove it.
    EXPECT_EQ(fileCount(), 1u) << "only the link";
}

TEST_F(CaptureVideo, AFullDiskDuringTheEncodeIsOneLineAndLeavesNothing) {
    if (mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root (CAP_SYS_ADMIN): "
                     << std::strerror(errno);
    }
    // 20 s of the lossless video is megabytes, more than the disk holds.
    const ToolRun run = runTool({"--until", "20000", "--time-of-day", "12:00:00.00", "--video",
                                 path("show.mkv"), "--scale", "1"});
    // Detached before the checks, so the mount is gone however they turn out and TearDown can
    // remove the directory.
    umount2(directory.c_str(), MNT_DETACH);
    expectRefused(run, "iron-vanguards-capture: cannot write '" + path("show.mkv") +
                           "': No space left on device");
    EXPECT_EQ(fileCount(), 0u);
}

TEST_F(CaptureVideo, AFullTemporaryFolderUnderAFifoIsNamedAsWhatFilled) {
    // A FIFO's content waits in an unnamed file of the temporary folder until the run ends.
    const fs::path temporary = directory / "tmp";
    fs::create_directories(temporary);
    if (mount("tmpfs", temporary.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root (CAP_SYS_ADMIN): "
                     << std::strerror(errno);
    }
    // Unmounts on every way out of the test, a failed ASSERT in the loop included, and before
    // TearDown removes the directory. It keeps a reference, so the path must be declared before
    // it.
    struct Unmount {
        const fs::path& at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{temporary};
    const std::vector<std::pair<std::string, std::string>> outputs = {
        {"--video", "show.mkv"}, // the encoder's own writes
        {"--wav", "sound.wav"},  // the tool's
    };
    for (const auto& [option, name] : outputs) {
        SCOPED_TRACE(option);
        ASSERT_EQ(mkfifo(path(name).c_str(), 0600), 0);
        // Open for reading first, so that the tool need not wait to open it.
        const int reader = open(path(name).c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const ToolRun run =
            runTool({"--until", "20000", "--time-of-day", "12:00:00.00", option, path(name)},
                    [&temporary] { setenv("TMPDIR", temporary.c_str(), 1); });
        // The reading end has to stay open for the whole run; without a reader, opening the FIFO
        // for writing would wait.
        close(reader);
        // The expected text runs to the newline, so here the whole line is compared and not only
        // its start.
        expectRefused(run, "iron-vanguards-capture: cannot write '" + path(name) +
                               "': its content waits for the run's end in the temporary folder '" +
                               temporary.string() + "': No space left on device\n");
        EXPECT_TRUE(fs::is_fifo(path(name)));
    }
}

TEST_F(CaptureVideo, ShowsProgressOnATerminalAndTakesItAwayAtTheEnd) {
    const auto [run, shown] = runOnTerminal(
        {"--until", "6000", "--time-of-day", "12:00:00.00", "--video", path("show.mp4")}, 80);
    ASSERT_TRUE(run.exitedWith(0));
    // The total comes from --until: 6000 ms is shown as 6.0 s.
    EXPECT_NE(shown.find("s of 6.0 s"), std::string::npos) << shown;
    EXPECT_NE(shown.find("x real time"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K") << "the line is cleared at the end";
}

TEST_F(CaptureVideo, ProgressCountsToWhereTheRunEndsAfterItsKey) {
    // A key in the opening ends the show after the first scroller frame, some seconds on.
    const auto [run, shown] = runOnTerminal({"--key-at", "3000", "--time-of-day", "12:00:00.00",
                                             "--video", path("show.mp4"), "--scale", "1"},
                                            80);
    ASSERT_TRUE(run.exitedWith(0));
    ASSERT_EQ(run.output.rfind("exit 0 at ", 0), 0u) << run.output;
    // The prefix just checked is ten characters long, so the number starts at index 10. An end at
    // 30573 ms becomes 30.573, and the text to look for is "s of 30.6 s,".
    const double endSeconds = std::stod(run.output.substr(10)) / 1000;
    std::array<char, 32> total{};
    std::snprintf(total.data(), total.size(), "s of %.1f s,", endSeconds);
    // The key comes at 3 s, so an end past 4 s shows that the total below is not simply the time
    // of the key.
    EXPECT_GT(endSeconds, 4.0);
    EXPECT_NE(shown.find(total.data()), std::string::npos) << shown;
}

TEST_F(CaptureVideo, ProgressOnANarrowTerminalStaysOnItsOneLine) {
    // A line wider than the terminal wraps, and each redraw would leave a line behind.
    constexpr unsigned short COLUMNS = 40;
    const auto [run, shown] = runOnTerminal(
        {"--until", "6000", "--time-of-day", "12:00:00.00", "--video", path("show.mp4")}, COLUMNS);
    ASSERT_TRUE(run.exitedWith(0));
    // Without a bar the loop below would have no long line to object to, and the test would pass
    // for nothing.
    ASSERT_NE(shown.find('#'), std::string::npos) << "the bar was drawn: " << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
    std::size_t start = 0;
    while (start < shown.size()) {
        // Each redraw returns to the start of the line, so the pieces between carriage returns are
        // the lines as drawn. After the last return the search finds nothing, and the end of the
        // text is used.
        const std::size_t end = std::min(shown.find('\r', start), shown.size());
        std::string line = shown.substr(start, end - start);
        // The sequence that clears the rest of the line is three bytes long and takes up no
        // column, so it is left out of the width.
        if (line.ends_with("\x1b[K")) {
            line.resize(line.size() - 3);
        }
        EXPECT_LT(line.size(), COLUMNS) << line;
        start = end + 1;
    }
}

TEST_F(CaptureVideo, AnErrorDuringTheEncodeTakesTheProgressAwayBeforeItsLine) {
    // Larger than the 256 KiB of the other full disks, so that the encoder gets far enough for the
    // bar to appear first.
    if (mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
        GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root (CAP_SYS_ADMIN): "
                     << std::strerror(errno);
    }
    // The lossless video fills the disk some seconds into the show, after the bar is drawn.
    const auto [run, shown] = runOnTerminal({"--until", "60000", "--time-of-day", "12:00:00.00",
                                             "--video", path("show.mkv"), "--scale", "1"},
                                            80);
    umount2(directory.c_str(), MNT_DETACH);
    EXPECT_TRUE(run.exitedWith(2));
    ASSERT_NE(shown.find('#'), std::string::npos) << "the bar was drawn: " << shown;
    // The return and the clearing must come directly before the message, so that it takes the
    // bar's line and is not written after it.
    EXPECT_NE(shown.find("\r\x1b[Kiron-vanguards-capture: cannot write '" + path("show.mkv")),
              std::string::npos)
        << shown;
}
