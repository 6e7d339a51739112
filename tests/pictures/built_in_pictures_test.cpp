// SPDX-License-Identifier: GPL-2.0-or-later
#include "picture_art.h"
#include "pictures/built_in_pictures.h"
#include "pictures/crunched_code.h"
#include "pictures/uncrunch.h"
#include "support/screen_text.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <set>
#include <span>
#include <string>

namespace {

// Tests the two crunched pictures at three levels: the codes in each stream, the cells those codes
// leave on a screen, and the artwork file each one must match. The parameterised tests run once
// for each entry of PICTURES, while the PictureOne and PictureTwo tests pin down rows, columns and
// colours peculiar to one picture. Most cell checks go through Drawn, which decodes a stream in
// its constructor and then answers questions by column and row, both counted from 1.
struct BuiltInPicture {
    std::string name;
    std::span<const std::uint8_t> stream;
    std::string artPath;
};

std::ostream& operator<<(std::ostream& out, const BuiltInPicture& picture) {
    return out << picture.name;
}

const std::array<BuiltInPicture, 2> PICTURES{{
    {"PictureOne", PICTURE_ONE, PICTURE_ONE_ART},
    {"PictureTwo", PICTURE_TWO, PICTURE_TWO_ART},
}};

struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
};

// The picture drawn at column 1, row 1 over two different screens: a cell the picture
// writes is the same on both, a cell it leaves alone differs.
struct Drawn {
    ScreenMemory screen;
    std::array<bool, SCREEN_BYTES / 2> written{};

    Drawn(std::span<const std::uint8_t> stream) {
        // The two fills differ in both bytes of every cell, so a cell the stream skips stays
        // 0x00/0x00 on one screen and 0xFF/0xFF on the other. Even a written cell that happens to
        // equal one of the fills matches on both. Equal fills would make every cell look written.
        screen = filledScreen(0x00, 0x00);
        ScreenMemory other = filledScreen(0xFF, 0xFF);
        const auto length = static_cast<std::uint16_t>(stream.size());
        uncrunch(stream, screen, 0, length);
        uncrunch(stream, other, 0, length);
        for (std::size_t cell = 0; cell < written.size(); ++cell) {
            written[cell] =
                screen[cell * 2] == other[cell * 2] && screen[cell * 2 + 1] == other[cell * 2 + 1];
        }
    }

    // An unwritten cell reads as character 0, attribute 0, the fill of the screen that is kept, so
    // callers ask isWritten first where the difference matters.
    Cell at(int column, int row) const {
        const std::size_t offset = cellOffset(column, row);
        return {screen[offset], screen[offset + 1]};
    }
    bool isWritten(int column, int row) const { return written[cellOffset(column, row) / 2]; }
    // Written and not black: a blank shows its background, a block its foreground.
    bool isDrawn(int column, int row) const {
        if (!isWritten(column, row)) {
            return false;
        }
        const Cell cell = at(column, row);
        // Only bits 4 to 6 count as background: 127 (0x7F) gives background 7 and foreground 15,
        // while bit 7 alone would not make a cell drawn.
        const bool background = (cell.attribute & 0x70) != 0;
        const bool foreground = (cell.attribute & 0x0F) != 0;
        // A blank with attribute 8 is not drawn, as its grey foreground never shows, but a blank
        // with 0x40 is. The half blocks 220 and 223 show both colours, so they fall to the
        // default, where either one is enough.
        switch (cell.character) {
        case ' ':
            return background;
        case 219:
            return foreground;
        default:
            return background || foreground;
        }
    }
    int writtenCells(int row) const {
        int count = 0;
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            count += isWritten(column, row) ? 1 : 0;
        }
        return count;
    }
    // The drawn cells of a row lie within first..last.
    bool drawnWithin(int row, int first, int last) const {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            // Black cells written outside the range pass, and so does a row with nothing drawn at
            // all. Tests that need something on the row must check that separately.
            if (isDrawn(column, row) && (column < first || column > last)) {
                return false;
            }
        }
        return true;
    }
};

class BuiltInPictureTest : public testing::TestWithParam<BuiltInPicture> {};

TEST_P(BuiltInPictureTest, StreamIsTwentyFiveWholeRowsOfAtMostEightyCells) {
    std::span<const std::uint8_t> left = GetParam().stream;
    int rowCodes = 0;
    int cellsOnRow = 0;
    bool endsWithRowCode = false;
    // The loop ends when no whole code can be read, either because the stream is used up or
    // because its last code is cut short. The check that left is empty afterwards tells the two
    // apart.
    while (const std::optional<CrunchedCode> code = readCrunchedCode(left)) {
        left = left.subspan(code->sizeBytes);
        endsWithRowCode = code->kind == CrunchedCodeKind::NextRow;
        if (endsWithRowCode) {
            ++rowCodes;
            cellsOnRow = 0;
        } else if (code->kind == CrunchedCodeKind::Cells) {
            // Colour codes reach neither branch, so they take no room on the row. A run adds all
            // its cells at once: 26, 79, 220 adds 80 and just fits.
            cellsOnRow += code->cellCount;
            ASSERT_LE(cellsOnRow, SCREEN_COLUMNS) << "on row " << rowCodes + 1;
            // rowCodes counts finished rows, so the row being filled is rowCodes + 1. After the
            // 25th row code it is 25, and one more cell fails here.
            ASSERT_LT(rowCodes, SCREEN_ROWS) << "a cell below row 25";
        }
    }
    EXPECT_TRUE(left.empty()) << "the length ends inside a code";
    EXPECT_EQ(rowCodes, SCREEN_ROWS);
    // The row count alone would let a stray colour code after the last row code pass.
    EXPECT_TRUE(endsWithRowCode);
}

TEST_P(BuiltInPictureTest, FrameRowsAreExactWhateverTheScreenHeld) {
    const struct {
        int row;
        Cell cell;
    } frame[] = {{1, {220, 15}},  {2, {' ', 127}},  {3, {223, 8}},
                 {23, {220, 15}}, {24, {' ', 127}}, {25, {223, 8}}};
    // Neither starting cell equals a frame cell, so a frame cell the stream leaves out shows up as
    // a mismatch.
    for (const Cell before : {Cell{0x00, 0x00}, Cell{'#', 0xFF}}) {
        ScreenMemory screen = filledScreen(before.character, before.attribute);
        uncrunch(GetParam().stream, screen, 0,
                 static_cast<std::uint16_t>(GetParam().stream.size()));
        for (const auto& [row, cell] : frame) {
            for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
                const std::size_t offset = cellOffset(column, row);
                ASSERT_EQ(screen[offset], cell.character) << "column " << column << ", row " << row;
                ASSERT_EQ(screen[offset + 1], cell.attribute)
                    << "column " << column << ", row " << row;
            }
        }
    }
}

TEST_P(BuiltInPictureTest, DecodesToItsArtworkCellForCell) {
    const PictureArt art = readPictureArt(GetParam().artPath);
    const Drawn drawn(GetParam().stream);
    for (int index = 0; index < ART_ROW_COUNT; ++index) {
        const int row = ART_FIRST_ROW + index;
        const ArtRow& artRow = art[static_cast<std::size_t>(index)];
        // The count and the loop below work together: if a row of 60 art cells has 60 written
        // cells, and columns 1 to 60 are all written, then nothing was written in columns 61 to
        // 80.
        ASSERT_EQ(drawn.writtenCells(row), static_cast<int>(artRow.size())) << "row " << row;
        for (std::size_t column = 1; column <= artRow.size(); ++column) {
            const Cell cell = drawn.at(static_cast<int>(column), row);
            ASSERT_TRUE(drawn.isWritten(static_cast<int>(column), row));
            ASSERT_EQ(cell.character, artRow[column - 1].character)
                << "column " << column << ", row " << row;
            ASSERT_EQ(cell.attribute, artRow[column - 1].attribute)
                << "column " << column << ", row " << row;
        }
    }
}

// The picture's name becomes part of the test's name, so names in PICTURES must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Pictures, BuiltInPictureTest, testing::ValuesIn(PICTURES),
                         [](const auto& testInfo) { return testInfo.param.name; });

// 219 is the full block, 220 the lower half and 223 the upper half in the PC character set.
bool isBlockCharacter(std::uint8_t character) {
    return character == 219 || character == 220 || character == 223 || character == ' ';
}

TEST(PictureOne, DrawsOnlyItsRowsAndColumns) {
    const Drawn drawn(PICTURE_ONE);
    // These rows must not be written at all; even black cells would count here.
    for (const int row : {4, 5, 6, 18, 20, 21, 22}) {
        EXPECT_EQ(drawn.writtenCells(row), 0) << "row " << row;
    }
    for (int row = 7; row <= 17; ++row) {
        if (row == 12 || row == 13 || row == 15) {
            EXPECT_EQ(drawn.writtenCells(row), SCREEN_COLUMNS) << "row " << row;
            EXPECT_TRUE(drawn.isDrawn(1, row) && drawn.isDrawn(80, row)) << "row " << row;
        } else {
            EXPECT_TRUE(drawn.drawnWithin(row, 7, 73)) << "row " << row;
        }
    }
    // drawnWithin also holds for an untouched row, so this first makes sure that row 19 has cells.
    EXPECT_GT(drawn.writtenCells(19), 0);
    EXPECT_TRUE(drawn.drawnWithin(19, 27, 53));
}

TEST(PictureOne, UsesItsCharactersAndColoursOnBlack) {
    const Drawn drawn(PICTURE_ONE);
    const std::set<int> foregrounds{15, 7, 8, 4, 12};
    for (int row = 4; row <= 22; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            // Unwritten cells read as attribute 0, and foreground 0 is not in the set, so without
            // this skip they would fail.
            if (!drawn.isWritten(column, row)) {
                continue;
            }
            const Cell cell = drawn.at(column, row);
            EXPECT_EQ(cell.attribute & 0xF0, 0) << "column " << column << ", row " << row;
            EXPECT_TRUE(foregrounds.contains(cell.attribute & 0x0F))
                << "column " << column << ", row " << row;
            // Row 19 is the one row of text, held to printable ASCII, 32 to 126; the others are
            // built from blocks and blanks.
            if (row != 19) {
                EXPECT_TRUE(isBlockCharacter(cell.character))
                    << "column " << column << ", row " << row;
            } else {
                EXPECT_TRUE(cell.character >= ' ' && cell.character < 127)
                    << "column " << column << ", row " << row;
            }
        }
    }
}

TEST(PictureTwo, DrawsEveryRowWithinItsColumns) {
    const Drawn drawn(PICTURE_TWO);
    for (int row = 4; row <= 22; ++row) {
        bool anyDrawn = false;
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            anyDrawn = anyDrawn || drawn.isDrawn(column, row);
        }
        // This gives the range check on rows 4 to 13 its force, since an empty row would pass it.
        EXPECT_TRUE(anyDrawn) << "row " << row;
    }
    for (int row = 4; row <= 13; ++row) {
        EXPECT_TRUE(drawn.drawnWithin(row, 8, 70)) << "row " << row;
    }
    for (int row = 19; row <= 22; ++row) {
        EXPECT_EQ(drawn.writtenCells(row), SCREEN_COLUMNS) << "row " << row;
        EXPECT_TRUE(drawn.isDrawn(1, row) && drawn.isDrawn(80, row)) << "row " << row;
    }
}

TEST(PictureTwo, UsesExactlyItsAttributesAndBlockCharacters) {
    const Drawn drawn(PICTURE_TWO);
    std::set<int> attributes;
    for (int row = 4; row <= 22; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            if (drawn.isWritten(column, row)) {
                attributes.insert(drawn.at(column, row).attribute);
                EXPECT_TRUE(isBlockCharacter(drawn.at(column, row).character))
                    << "column " << column << ", row " << row;
            }
        }
    }
    // Comparing whole sets fails on a missing attribute as well as on an extra one. Each value is
    // background times 16 plus foreground: 78 is 4 * 16 + 14, yellow on red.
    EXPECT_EQ(attributes, (std::set<int>{8, 120, 71, 119, 4, 72, 68, 14, 78, 79}));
}

} // namespace
