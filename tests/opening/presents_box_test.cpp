// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/text_console.h"
#include "opening/presents_box_and_title_wave.h"
#include "opening_record.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

// A starting base with the five pitches it must give, written out as numbers so that this check
// does not depend on chirpTones.
struct ChirpCase {
    std::int16_t base;
    std::array<std::uint16_t, 5> pitchesHz;
};

// Base 0 starts every letter; 957 and 1189 end a letter and the word; 2363 is the wave's
// highest.
const std::array<ChirpCase, 4> CHIRPS{{
    {0, {500, 550, 500, 700, 500}},
    {957, {1457, 1507, 1457, 2614, 3371}},
    {1189, {1689, 1739, 1689, 3078, 4067}},
    {2363, {2863, 2913, 2863, 5426, 7589}},
}};

// Runs one chirp on a fresh console for each base, so that the times count from 0.
TEST(Chirp, PlaysFiveTonesAndRaisesItsBase) {
    for (const ChirpCase& chirpCase : CHIRPS) {
        HeadlessHost host;
        TextConsole console(host);
        std::int16_t base = chirpCase.base;
        chirp(console, base);
        // The chirp raises the caller's variable by 29, which is how successive flashes climb:
        // flash 34 of a letter starts from 33 * 29 = 957 and flash 42 of the word from 41 * 29 =
        // 1189.
        EXPECT_EQ(base, chirpCase.base + 29);
        // The five tones last 6 + 4 + 4 + 6 + 4 ms.
        EXPECT_EQ(console.scheduleMs(), 24);
        // The last tone is left sounding: no silence follows it.
        const std::vector<ToneChange> expected{{0, chirpCase.pitchesHz[0]},
                                               {6, chirpCase.pitchesHz[1]},
                                               {10, chirpCase.pitchesHz[2]},
                                               {14, chirpCase.pitchesHz[3]},
                                               {20, chirpCase.pitchesHz[4]}};
        EXPECT_EQ(host.tones(), expected) << "base " << chirpCase.base;
    }
}

// The box, columns 32..47 of rows 10..14: characters, and colours as hex digits.
struct BoxRow {
    int row;
    // Sixteen characters, one for each of columns 32..47, so index 0 is the left frame; colours is
    // indexed the same way.
    std::string characters;
    std::string colours;
};

// Must stay above BOX_REVEALED, which copies rows from it during initialization.
const std::array<BoxRow, 5> BOX_DRAWN{{
    {10, "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8", "9999999999999999"},
    {11, "\xB3              \xB3", "9999999999999999"},
    {12, "\xB3              \xB3", "9999999999999999"},
    {13, "\xB3              \xB3", "9999999999999999"},
    {14, "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBE", "9999999999999999"},
}};
// Only the letters turn to C. The gaps at columns 36 and 46 keep the 9 they were drawn with, since
// the reveals do not write them.
const std::array<BoxRow, 5> BOX_REVEALED{{
    BOX_DRAWN[0],
    {11, "\xB3TuM presents: \xB3", "9CCC9CCCCCCCCC99"},
    BOX_DRAWN[2],
    BOX_DRAWN[3],
    BOX_DRAWN[4],
}};

// The box is drawn on black whatever the blanks around it show.
void expectBox(const ShownScreen& shown, const std::array<BoxRow, 5>& box,
               std::uint8_t blankAttribute) {
    // Goes over the whole screen, not just the box, so a stray write outside the frame fails as
    // well.
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            std::uint8_t character = ' ';
            std::uint8_t attribute = blankAttribute;
            if (row >= 10 && row <= 14 && column >= 32 && column <= 47) {
                const BoxRow& boxRow = box[static_cast<std::size_t>(row - 10)];
                const auto at = static_cast<std::size_t>(column - 32);
                character = static_cast<std::uint8_t>(boxRow.characters[at]);
                // A single hex digit fills only the low four bits, so the background expected here
                // is black, even when blankAttribute has a coloured one.
                attribute =
                    static_cast<std::uint8_t>(std::stoi(boxRow.colours.substr(at, 1), nullptr, 16));
            } else if (row == 25 && column == 80) {
                // The spiral leaves the screen's last cell at its start-up content, so it is not a
                // blank.
                continue;
            }
            EXPECT_EQ(shown.characterAt(column, row), character)
                << "column " << column << " row " << row << " at " << shown.atMs << " ms";
            EXPECT_EQ(shown.attributeAt(column, row), attribute)
                << "column " << column << " row " << row << " at " << shown.atMs << " ms";
        }
    }
}

// The parameter serves both as the attribute under the start-up cursor and as the expected blank
// attribute.
class PresentsBoxFromStartup : public testing::TestWithParam<std::uint8_t> {};

TEST_P(PresentsBoxFromStartup, DrawnOnBlackAndRevealedInLightRed) {
    HeadlessHost host(markedStartup(GetParam()));
    const OpeningRecord record = recordOpening(host);

    // The first wait is the first flash's chirp, so T already shows there in white.
    std::array<BoxRow, 5> firstFlash = BOX_DRAWN;
    // Index 1 is column 33, the first one inside the frame.
    firstFlash[1].characters[1] = 'T';
    firstFlash[1].colours[1] = 'F';
    expectBox(shownAt(record, BOX_START_MS), firstFlash, GetParam());
    // The last chirp's last tone, before the title is written.
    const ShownScreen& revealed = shownAt(record, WAVE_START_MS - 4);
    expectBox(revealed, BOX_REVEALED, GetParam());
    // The word's 42nd flash is an even one, so light red is the colour left behind.
    EXPECT_EQ(revealed.textAttr, 0x0C);
}

// None of these has the blink bit set, so the console takes each over unchanged and the test can
// expect the parameter itself.
INSTANTIATE_TEST_SUITE_P(Attributes, PresentsBoxFromStartup, testing::Values(0x07, 0x1E, 0x47),
                         [](const testing::TestParamInfo<std::uint8_t>& param) {
                             return "Attribute" + std::to_string(param.param);
                         });

// Text that flashes as one unit from the given column. The count of flashes is even in each entry,
// so each ends in light red; together they make 3 * 34 + 42 = 144, one chirp per flash.
struct Reveal {
    int column;
    std::string text;
    int flashes;
};
// T, u, M, then the word, in the order they flash on row 11.
const std::array<Reveal, 4> REVEALS{
    {{33, "T", 34}, {34, "u", 34}, {35, "M", 34}, {37, "presents:", 42}}};

// Walks through the flashes with a running clock, checking the screen at the start of each chirp
// while collecting the tones that the whole box should have played.
TEST(PresentsBox, EveryFlashAlternatesWhiteAndLightRedWithARisingChirp) {
    HeadlessHost host;
    const OpeningRecord record = recordOpening(host);

    std::vector<ToneChange> expectedTones;
    std::int64_t atMs = BOX_START_MS;
    for (std::size_t reveal = 0; reveal < REVEALS.size(); ++reveal) {
        const Reveal& current = REVEALS[reveal];
        for (int flash = 1; flash <= current.flashes; ++flash) {
            const ShownScreen& shown = shownAt(record, atMs);
            // Flashes count from 1, so the odd ones, including the first, are white.
            const std::uint8_t flashAttribute = flash % 2 == 1 ? 0x0F : 0x0C;
            EXPECT_EQ(shown.textAttr, flashAttribute);
            for (std::size_t at = 0; at < current.text.size(); ++at) {
                const int column = current.column + static_cast<int>(at);
                EXPECT_EQ(shown.characterAt(column, 11),
                          static_cast<std::uint8_t>(current.text[at]));
                EXPECT_EQ(shown.attributeAt(column, 11), flashAttribute)
                    << "reveal " << reveal + 1 << " flash " << flash << " column " << column;
            }
            // Those still to come are blank, the ones before settled in light red.
            for (std::size_t other = 0; other < REVEALS.size(); ++other) {
                // One column stands for each of the other reveals, as a reveal's characters are
                // written together.
                const int column = REVEALS[other].column;
                if (other < reveal) {
                    EXPECT_EQ(shown.attributeAt(column, 11), 0x0C);
                } else if (other > reveal) {
                    EXPECT_EQ(shown.characterAt(column, 11), ' ');
                }
            }
            // Every letter and the word start from base 0.
            const std::vector<ToneChange> chirp = chirpTones(atMs, 29 * (flash - 1));
            expectedTones.insert(expectedTones.end(), chirp.begin(), chirp.end());
            atMs += 24;
        }
        // The silence falls at the same millisecond as the next reveal's first tone, and both are
        // recorded: after T come a 0 and then 500 Hz, both at 1200 + 34 * 24 = 2016 ms.
        expectedTones.push_back({atMs, 0});
    }
    EXPECT_EQ(atMs, WAVE_START_MS);

    // The slice below would run past the end of a shorter list. The recording also goes on with
    // the wave's tones, so only its first 144 * 5 + 4 = 724 entries are compared.
    ASSERT_GE(record.tones.size(), expectedTones.size());
    const std::vector<ToneChange> boxTones(record.tones.begin(),
                                           record.tones.begin() +
                                               static_cast<std::ptrdiff_t>(expectedTones.size()));
    EXPECT_EQ(boxTones, expectedTones);
}

} // namespace
