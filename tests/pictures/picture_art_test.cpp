// SPDX-License-Identifier: GPL-2.0-or-later
#include "crunch_encoder.h"
#include "picture_art.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Tests both ways into the artwork format: crunchPicture, which turns a PictureArt into stream
// bytes, and parsePictureArt, which reads one from text. The encoder cases vary only the first
// artwork row and compare the complete stream, built here from a top frame, that row's bytes, the
// row codes and a bottom frame. The parser tests build small files with artFile and check the
// cells read or the start of the error message.
const std::vector<std::uint8_t> TOP_FRAME{15, 16, 26, 79, 220, 24, 23,  25,
                                          79, 24, 8,  16, 26,  79, 223, 24};

// The bottom frame draws the same rows as the top one, but its background code 16 is expected only
// when the artwork left another background behind.
std::vector<std::uint8_t> bottomFrame(bool backgroundBlack) {
    std::vector<std::uint8_t> bytes{15};
    if (!backgroundBlack) {
        bytes.push_back(16);
    }
    // Counts are stored less one, so 26, 79, 220 is 80 lower half blocks. Then 24 ends the row, 23
    // sets background 7 and 25, 79 writes 80 blanks.
    bytes.insert(bytes.end(), {26, 79, 220, 24, 23, 25, 79, 24, 8, 16, 26, 79, 223, 24});
    return bytes;
}

// The stream of an artwork whose first row holds rowFour and whose other rows are empty.
std::vector<std::uint8_t> streamWithRowFour(const std::vector<std::uint8_t>& rowFour,
                                            bool backgroundBlack) {
    std::vector<std::uint8_t> bytes = TOP_FRAME;
    bytes.insert(bytes.end(), rowFour.begin(), rowFour.end());
    // The first of these row codes ends row four and the rest stand for the empty rows. With three
    // in each frame, the 19 here bring the total to 25.
    bytes.insert(bytes.end(), ART_ROW_COUNT, 24);
    const std::vector<std::uint8_t> bottom = bottomFrame(backgroundBlack);
    bytes.insert(bytes.end(), bottom.begin(), bottom.end());
    return bytes;
}

ArtRow cells(std::size_t count, std::uint8_t character, std::uint8_t attribute) {
    return ArtRow(count, ArtCell{character, attribute});
}

ArtRow joined(std::initializer_list<ArtRow> parts) {
    ArtRow row;
    for (const ArtRow& part : parts) {
        row.insert(row.end(), part.begin(), part.end());
    }
    return row;
}

struct EncoderCase {
    std::string name;
    ArtRow rowFour;
    std::vector<std::uint8_t> rowFourBytes; // before its row code
    // Whether the background is black once row four is drawn. After attribute 0x44 it is 4, so the
    // bottom frame has to begin 15, 16.
    bool endsOnBlack;
};

std::ostream& operator<<(std::ostream& out, const EncoderCase& testCase) {
    return out << testCase.name;
}

class CrunchPictureTest : public testing::TestWithParam<EncoderCase> {};

TEST_P(CrunchPictureTest, EncodesBetweenTheFrames) {
    const EncoderCase& testCase = GetParam();
    PictureArt art;
    // The other rows stay empty, so the colours row four ends on are still current when the bottom
    // frame starts.
    art[0] = testCase.rowFour;
    EXPECT_EQ(crunchPicture(art), streamWithRowFour(testCase.rowFourBytes, testCase.endsOnBlack));
}

// The top frame leaves dark grey on black, attribute 8, as the current colour.
INSTANTIATE_TEST_SUITE_P(
    Rows, CrunchPictureTest,
    testing::Values(
        EncoderCase{"EmptyArtwork", {}, {}, true},
        EncoderCase{"NoColourCodeWhileTheColourHolds", cells(1, 'x', 8), {'x'}, true},
        EncoderCase{"ThreeBlanksAreARun", cells(3, ' ', 8), {25, 2}, true},
        EncoderCase{"TwoBlanksAreSingles", cells(2, ' ', 8), {' ', ' '}, true},
        EncoderCase{"FourCharactersAreARun", cells(4, 219, 12), {12, 26, 3, 219}, true},
        EncoderCase{"ThreeCharactersAreSingles", cells(3, 219, 12), {12, 219, 219, 219}, true},
        EncoderCase{"ForegroundAndBackgroundChangeApart",
                    joined({cells(1, 220, 0x4E), cells(1, 220, 0x4F), cells(1, 220, 0x0F)}),
                    {14, 20, 220, 15, 220, 16, 220},
                    true},
        EncoderCase{"BottomFrameRestoresBlack", cells(1, 219, 0x44), {4, 20, 219}, false}),
    [](const auto& testInfo) { return testInfo.param.name; });

std::string artFile(const std::string& legend, const std::string& characters,
                    const std::string& colours) {
    std::string text = "# test\n" + legend + "characters\n" + characters + "\n";
    text += std::string(ART_ROW_COUNT - 1, '\n') + "colours\n" + colours + "\n";
    return text + std::string(ART_ROW_COUNT - 1, '\n');
}

TEST(ParsePictureArt, ReadsCellsRepeatsColoursAndPadsCharacters) {
    // A dot repeats the colour before it, or means attribute 8 at the start of a row, so ".abb.."
    // reads 8, 12, 79, 79, 79, 79. The colour line sets the width: four characters are padded with
    // two blanks.
    const PictureArt art = parsePictureArt(
        artFile("colour a 12\ncolour b 79\n", "\xE2\x96\x88\xE2\x96\x84\xE2\x96\x80T", ".abb.."));
    const ArtRow expected{{219, 8}, {220, 12}, {223, 79}, {'T', 79}, {' ', 79}, {' ', 79}};
    EXPECT_EQ(art[0], expected);
    for (std::size_t row = 1; row < art.size(); ++row) {
        EXPECT_TRUE(art[row].empty());
    }
}

TEST(ParsePictureArt, RejectsFaultyFilesNamingTheLine) {
    const struct {
        std::string text;
        std::string message;
    } faults[] = {
        {artFile("colour a 12\n", "x", "b"), "line 24: the colour 'b' is not named"},
        {artFile("colour a 128\n", "", ""), "line 2: an attribute is a number from 0 to 127"},
        {artFile("colour a 1\ncolour a 2\n", "", ""), "line 3: the colour 'a' is named twice"},
        {artFile("colour a 1\n", "xy", "a"), "line 4: more characters than its colour line"},
        {artFile("colour a 1\n", "\xE2\x96\x91", "a"), "line 4: a character other than"},
        {artFile("colour a 1\n", "", std::string(81, 'a')), "line 24: a row holds at most 80"},
        {"colour a 1\ncharacters\n", "line 2: characters needs 19 lines after it"},
        {"pixels\n", "line 1: expected 'colour', 'characters' or 'colours'"},
    };
    for (const auto& fault : faults) {
        try {
            parsePictureArt(fault.text);
            // Reached only if the parser threw nothing; without it an accepted faulty file would
            // pass unnoticed.
            ADD_FAILURE() << "accepted: " << fault.message;
        } catch (const ArtError& error) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test and the message may go on after the part given.
            EXPECT_EQ(std::string(error.what()).rfind(fault.message, 0), 0u) << error.what();
        }
    }
}

} // namespace
