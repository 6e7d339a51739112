// SPDX-License-Identifier: GPL-2.0-or-later
// The built intro-capture tool over the opening: its exit line, screen dumps and tone list.
#include "console/screen_memory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

std::string runTool(const std::string& arguments) {
    const std::string command = quoted(INTRO_CAPTURE_PATH) + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output += buffer.data();
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> readLines(const fs::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A dump is the screen memory, then cursor column, cursor row, TextAttr and hidden flag.
struct Dump {
    std::vector<std::uint8_t> bytes;
    std::uint8_t characterAt(int column, int row) const { return bytes[cellOffset(column, row)]; }
    std::uint8_t attributeAt(int column, int row) const {
        return bytes[cellOffset(column, row) + 1];
    }
    int cursorColumn() const { return bytes[SCREEN_BYTES]; }
    int cursorRow() const { return bytes[SCREEN_BYTES + 1]; }
    std::uint8_t textAttr() const { return bytes[SCREEN_BYTES + 2]; }
    bool cursorHidden() const { return bytes[SCREEN_BYTES + 3] == 1; }
};

class OpeningCapture : public testing::Test {
protected:
    void SetUp() override {
        directory_ = fs::path(testing::TempDir()) /
                     ("opening-capture-" +
                      std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }
    // A file of the test's own directory, quoted for the shell.
    std::string fileArgument(const std::string& name) const {
        return quoted((directory_ / name).string());
    }
    Dump dump(const std::string& name) const {
        Dump loaded{readBytes(directory_ / name)};
        EXPECT_EQ(loaded.bytes.size(), SCREEN_BYTES + 4);
        loaded.bytes.resize(SCREEN_BYTES + 4);
        return loaded;
    }

    fs::path directory_;
};

TEST_F(OpeningCapture, WholeOpeningThenAKeyDuringTheScroller) {
    const std::string output =
        runTool("--time-of-day 12:00:00.00 --until 60000 --key-at 10000 --dump-at 300:" +
                fileArgument("spiral.bin") + " --dump-at 6932:" + fileArgument("title.bin") +
                " --tones " + fileArgument("tones.txt"));
    // The main show starts at 7,433 ms; the key is seen at the end of the tune step that
    // ends at 10,073 ms, and the curtain wipe takes 500 ms more.
    EXPECT_EQ(output, "exit 0 at 10573\n");

    // On the tool's grey blank screen the spiral shows only in the cursor: after ring 16 it
    // stands beside that ring's top left corner.
    const Dump spiral = dump("spiral.bin");
    EXPECT_EQ(spiral.cursorColumn(), 20);
    EXPECT_EQ(spiral.cursorRow(), 6);
    EXPECT_EQ(spiral.textAttr(), 0x07);
    EXPECT_TRUE(spiral.cursorHidden());

    // The sweep's last millisecond: the box, the revealed letters and the title in light red.
    const Dump title = dump("title.bin");
    const std::string row11 = "\xB3TuM presents: \xB3";
    const std::string row13 = "\xB3Iron Vanguards\xB3";
    for (int column = 32; column <= 47; ++column) {
        const auto at = static_cast<std::size_t>(column - 32);
        EXPECT_EQ(title.characterAt(column, 11), static_cast<std::uint8_t>(row11[at]));
        EXPECT_EQ(title.characterAt(column, 13), static_cast<std::uint8_t>(row13[at]));
        const bool frame = column == 32 || column == 47;
        EXPECT_EQ(title.attributeAt(column, 13), frame ? 0x09 : 0x0C) << "column " << column;
    }
    EXPECT_EQ(title.characterAt(32, 10), 0xD5);
    EXPECT_EQ(title.characterAt(47, 14), 0xBE);
    EXPECT_EQ(title.cursorColumn(), 47);
    EXPECT_EQ(title.cursorRow(), 13);
    EXPECT_EQ(title.textAttr(), 0x04);

    const std::vector<std::string> tones = readLines(directory_ / "tones.txt");
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones.front(), "1200 500");
    const auto sweepStart = std::find(tones.begin(), tones.end(), "6336 2395");
    const auto openingEnd = std::find(tones.begin(), tones.end(), "6933 off");
    ASSERT_NE(openingEnd, tones.end());
    EXPECT_EQ(openingEnd - sweepStart, 199 * 3);
    ASSERT_NE(openingEnd + 1, tones.end());
    EXPECT_EQ(openingEnd[1].substr(0, 5), "7433 ");
}

TEST_F(OpeningCapture, AKeyDuringTheBoxEndsTheIntroAfterTheFirstScrollerFrame) {
    const std::string output =
        runTool("--time-of-day 12:00:00.00 --until 60000 --key-at 2000 --dump-at 2980:" +
                fileArgument("box.bin"));
    // One wave frame and a 3 ms sweep end the opening at 4,659 ms; then the wipe, one tune
    // step and the closing wipe.
    EXPECT_EQ(output, "exit 0 at 5739\n");

    // M's seventh flash, white, beside T and u in light red; the word still to come.
    const Dump box = dump("box.bin");
    const std::array<std::uint8_t, 3> letters{'T', 'u', 'M'};
    const std::array<std::uint8_t, 3> colours{0x0C, 0x0C, 0x0F};
    for (int at = 0; at < 3; ++at) {
        EXPECT_EQ(box.characterAt(33 + at, 11), letters[static_cast<std::size_t>(at)]);
        EXPECT_EQ(box.attributeAt(33 + at, 11), colours[static_cast<std::size_t>(at)]);
    }
    for (int column = 36; column <= 46; ++column) {
        EXPECT_EQ(box.characterAt(column, 11), ' ');
    }
}

} // namespace
