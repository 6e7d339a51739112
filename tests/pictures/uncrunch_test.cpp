// SPDX-License-Identifier: GPL-2.0-or-later
#include "pictures/uncrunch.h"
#include "support/screen_text.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A screen whose cells are all this sentinel, so that every cell the decoder writes shows.
constexpr std::uint8_t UNTOUCHED_CHARACTER = 0xB0;
constexpr std::uint8_t UNTOUCHED_ATTRIBUTE = 0x9C;

ScreenMemory untouchedScreen() {
    return filledScreen(UNTOUCHED_CHARACTER, UNTOUCHED_ATTRIBUTE);
}

// Cells written one after another from a column and row on, as the screen memory runs.
struct Cells {
    int column;
    int row;
    int count;
    std::uint8_t character;
    std::uint8_t attribute;
};

struct UncrunchCase {
    std::string name;
    std::vector<std::uint8_t> stream;
    std::ptrdiff_t startOffset;
    std::uint16_t lengthBytes;
    std::vector<Cells> written;
};

std::ostream& operator<<(std::ostream& out, const UncrunchCase& testCase) {
    return out << testCase.name;
}

std::uint16_t whole(const std::vector<std::uint8_t>& stream) {
    return static_cast<std::uint16_t>(stream.size());
}

UncrunchCase make(std::string name, std::vector<std::uint8_t> stream, int column, int row,
                  std::vector<Cells> written) {
    const auto length = whole(stream);
    return {std::move(name), std::move(stream),
            static_cast<std::ptrdiff_t>(cellOffset(column, row)), length, std::move(written)};
}

const std::vector<UncrunchCase> CASES = {
    make("FreshCallStartsBlackOnBlack", {'A'}, 1, 1, {{1, 1, 1, 'A', 0}}),
    make("LowerHalfBlocksFillRowOne", {15, 16, 26, 79, 220}, 1, 1, {{1, 1, 80, 220, 15}}),
    make("WhiteOnLightGreyBlanks", {15, 23, 25, 79}, 1, 1, {{1, 1, 80, ' ', 127}}),
    make("BackgroundKeepsForeground", {14, 20, 'x'}, 1, 1, {{1, 1, 1, 'x', 78}}),
    make("ForegroundKeepsBackground", {20, 14, 'x', 9, 'y'}, 1, 1,
         {{1, 1, 1, 'x', 78}, {2, 1, 1, 'y', 0x49}}),
    make("BackgroundCodesSpanSixteenToTwentyThree", {16, 'a', 23, 'b'}, 1, 1,
         {{1, 1, 1, 'a', 0x00}, {2, 1, 1, 'b', 0x70}}),
    make("CodesTwentySevenToThirtyOneAreCharacters", {15, 27, 28, 29, 30, 31}, 1, 1,
         {{1, 1, 1, 27, 15},
          {2, 1, 1, 28, 15},
          {3, 1, 1, 29, 15},
          {4, 1, 1, 30, 15},
          {5, 1, 1, 31, 15}}),
    make("RunCountZeroWritesOneCell", {7, 25, 0, 'z'}, 1, 1,
         {{1, 1, 1, ' ', 7}, {2, 1, 1, 'z', 7}}),
    make("RunCountTwoFiftyFiveWritesTwoFiftySixCells", {26, 255, '#', 'e'}, 1, 1,
         {{1, 1, 256, '#', 0}, {17, 4, 1, 'e', 0}}),
    make("RunBytesAreNeverCodes", {26, 1, 24, 25, 15}, 1, 1,
         {{1, 1, 2, 24, 0}, {3, 1, 16, ' ', 0}}),
    make("RowCodeReturnsToThePicturesLeftEdge", {'a', 'b', 'c', 24, 'd'}, 5, 3,
         {{5, 3, 1, 'a', 0}, {6, 3, 1, 'b', 0}, {7, 3, 1, 'c', 0}, {5, 4, 1, 'd', 0}}),
    make("ConsecutiveRowCodesSkipRows", {24, 24, 'x'}, 1, 1, {{1, 3, 1, 'x', 0}}),
    make("NoWrapOrClipAtTheRightEdge", {25, 3}, 79, 1, {{79, 1, 4, ' ', 0}}),
    make("FinalRowCodeWritesNothing", {'a', 24}, 1, 25, {{1, 25, 1, 'a', 0}}),
    // Streams that break the format's limits stop at the code that would break them.
    make("LengthEndsInsideBlankRun", {'a', 25}, 1, 1, {{1, 1, 1, 'a', 0}}),
    make("LengthEndsInsideCharacterRun", {'a', 26, 5}, 1, 1, {{1, 1, 1, 'a', 0}}),
    make("LengthEndsBeforeCharacterOfRun", {'a', 26}, 1, 1, {{1, 1, 1, 'a', 0}}),
    make("CellPastTheLastCellStops", {'a', 'b', 24, 'c'}, 80, 25, {{80, 25, 1, 'a', 0}}),
    make("RunCrossingTheEndWritesNoneOfIt", {'x', 25, 2, 'y'}, 78, 25, {{78, 25, 1, 'x', 0}}),
    make("RowBelowTheScreenStops", {'a', 24, 'b'}, 1, 25, {{1, 25, 1, 'a', 0}}),
};

class UncrunchTest : public testing::TestWithParam<UncrunchCase> {};

TEST_P(UncrunchTest, WritesExactlyTheExpectedCells) {
    const UncrunchCase& testCase = GetParam();
    ScreenMemory expected = untouchedScreen();
    for (const Cells& cells : testCase.written) {
        std::size_t offset = cellOffset(cells.column, cells.row);
        for (int cell = 0; cell < cells.count; ++cell, offset += 2) {
            expected[offset] = cells.character;
            expected[offset + 1] = cells.attribute;
        }
    }
    ScreenMemory screen = untouchedScreen();
    uncrunch(testCase.stream, screen, testCase.startOffset, testCase.lengthBytes);
    EXPECT_EQ(screen, expected);
}

INSTANTIATE_TEST_SUITE_P(Streams, UncrunchTest, testing::ValuesIn(CASES),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST(UncrunchLimits, ReadsNoFurtherThanTheLength) {
    const std::vector<std::uint8_t> stream{'a', 'b', 'c'};
    ScreenMemory screen = untouchedScreen();
    uncrunch(stream, screen, 0, 2);
    EXPECT_EQ(screen[0], 'a');
    EXPECT_EQ(screen[2], 'b');
    EXPECT_EQ(screen[4], UNTOUCHED_CHARACTER);
}

TEST(UncrunchLimits, ReadsNoFurtherThanTheStreamWhenTheLengthIsLonger) {
    // The stream ends after 'b' although the length promises more: a run code there would
    // read its count from beyond the end, so the stream is given as the first two bytes of
    // a buffer whose third byte is a run code.
    const std::vector<std::uint8_t> buffer{'a', 'b', 25, 9};
    ScreenMemory screen = untouchedScreen();
    uncrunch(std::span(buffer).first(3), screen, 0, 100);
    EXPECT_EQ(screen[0], 'a');
    EXPECT_EQ(screen[2], 'b');
    EXPECT_EQ(screen[4], UNTOUCHED_CHARACTER);
}

TEST(UncrunchLimits, StartBeforeTheScreenStopsAtTheFirstCell) {
    // A picture placed on row 0 would write its first row above the screen; the decoder
    // stops there and does not go on to the rows that would lie on the screen.
    const std::vector<std::uint8_t> stream{'a', 24, 'b'};
    ScreenMemory screen = untouchedScreen();
    uncrunch(stream, screen, -static_cast<std::ptrdiff_t>(BYTES_PER_ROW), whole(stream));
    EXPECT_EQ(screen, untouchedScreen());
}

} // namespace
