// SPDX-License-Identifier: GPL-2.0-or-later
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// exitCode is -1 when the tool did not exit normally, for example when a signal ended it.
struct ToolRun {
    int exitCode;
    std::string output;
};

// Runs the built tool through the shell with its standard error joined to its output.
ToolRun runTool(const std::string& arguments) {
    // The arguments go to the shell as they stand, so they must already be written the way the
    // shell reads them.
    const std::string command = std::string(INTRO_CAPTURE_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t count = 0;
    // The pipe is read to its end before pclose, so the tool is not cut off while it still has
    // output to write. The count is needed because the buffer is not terminated.
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), count);
    }
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

struct CaptureTool : ::testing::Test {
    void SetUp() override {
        // The test's name in the path keeps the tests out of each other's files, and the first
        // remove_all clears what an interrupted run may have left.
        directory = fs::temp_directory_path() /
                    ("intro-capture-test-" +
                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override { fs::remove_all(directory); }
    std::string path(const std::string& name) const { return (directory / name).string(); }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path directory;
};

// Trailing newlines are skipped, then the text after the newline before that is taken: "a\nexit
// 0\n" gives end 7 and start 1, hence 6 characters from index 2. With one line only, start is npos
// and the unsigned end - start wraps to end + 1, the full length.
std::string lastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

} // namespace

TEST_F(CaptureTool, AKeyRunWritesTheDumpAndTheTonesAndSaysHowItEnded) {
    const ToolRun run =
        runTool("--key-at 30000 --tones " + path("t.txt") + " --dump-at 29999:" + path("s.bin"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    long endMs = 0;
    ASSERT_EQ(std::sscanf(lastLine(run.output).c_str(), "exit 0 at %ld", &endMs), 1) << run.output;

    std::ifstream dump(path("s.bin"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(dump)), {});
    ASSERT_EQ(bytes.size(), 4004u);
    EXPECT_EQ(bytes.substr(160 + 42, 2), "I\x71");
    EXPECT_EQ(bytes[4003], 1);

    // The key is seen when the tune step it falls in ends, then the wipe takes 500 ms.
    std::ifstream tones(path("t.txt"));
    std::string line;
    std::string last;
    while (std::getline(tones, line)) {
        last = line;
    }
    long offMs = 0;
    ASSERT_EQ(std::sscanf(last.c_str(), "%ld off", &offMs), 1) << last;
    EXPECT_GE(offMs, 30000);
    EXPECT_LT(offMs, 30080);
    EXPECT_EQ(endMs, offMs + 500);
}

TEST_F(CaptureTool, UntilStopsTheRun) {
    const ToolRun run = runTool("--until 1234 --time-of-day 10:00:00.00");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(lastLine(run.output), "stopped at 1234");
}

TEST_F(CaptureTool, ErrorsExitWithCodeTwoAndLeaveNoFileBehind) {
    // A wrong command line has a second line, the one that points to --help.
    const struct {
        std::string arguments;
        long lines;
    } cases[] = {
        {"--key-at 10 --tones " + path("t.txt") + " --bogus", 2},
        {"--tones " + path("t.txt"), 2},
        {"--key-at 10 --tones " + path("t.txt") + " --dump-at 5:" + path("missing/s.bin"), 1},
    };
    for (const auto& [arguments, lines] : cases) {
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_EQ(run.output.rfind("iron-vanguards-capture: ", 0), 0u) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), lines) << run.output;
        EXPECT_TRUE(files().empty()) << arguments;
    }
}

TEST_F(CaptureTool, HelpListsTheOptions) {
    const ToolRun run = runTool("--help");
    EXPECT_EQ(run.exitCode, 0);
    // The space after --key is there so that --key-at alone does not satisfy the search.
    for (const char* option :
         {"--until", "--key-at", "--key ", "--break-at", "--time-of-day", "--dump-at", "--tones"}) {
        EXPECT_NE(run.output.find(option), std::string::npos) << option;
    }
}
