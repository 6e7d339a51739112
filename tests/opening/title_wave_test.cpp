// SPDX-License-Identifier: GPL-2.0-or-later
#include "opening_record.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct PassColours {
    std::uint8_t settled;
    std::uint8_t incoming;
};
// Passes 1..6 of 14 frames each; from pass 2 on they repeat every four passes.
const std::array<PassColours, 6> PASSES{{{15, 15}, {15, 12}, {12, 4}, {4, 7}, {7, 15}, {15, 12}}};

PassColours passColoursOfFrame(int frame) {
    int pass = (frame - 1) / 14 + 1;
    if (pass > 6) {
        pass = 2 + (pass - 2) % 4;
    }
    return PASSES[static_cast<std::size_t>(pass - 1)];
}

// The title on row 13 as a frame draws it: columns 33..edge settled, the rest incoming, the
// edge one column further left in each frame of a pass.
void expectTitleFrame(const ShownScreen& shown, int frame) {
    const std::string title = "Iron Vanguards";
    const PassColours colours = passColoursOfFrame(frame);
    const int edge = 46 - (frame - 1) % 14;
    for (int column = 33; column <= 46; ++column) {
        EXPECT_EQ(shown.characterAt(column, 13),
                  static_cast<std::uint8_t>(title[static_cast<std::size_t>(column - 33)]));
        EXPECT_EQ(shown.attributeAt(column, 13),
                  column <= edge ? colours.settled : colours.incoming)
            << "frame " << frame << " column " << column << " at " << shown.atMs << " ms";
    }
    EXPECT_EQ(shown.textAttr, colours.incoming) << "frame " << frame;
    EXPECT_EQ(shown.cursorColumn, 47);
    EXPECT_EQ(shown.cursorRow, 13);
}

TEST(TitleWave, WithoutAKeyTimesOutAfter70ChirpsAndSweepsDownFrom2395) {
    HeadlessHost host;
    const OpeningRecord record = recordOpening(host);

    // Nothing waits before the first chirp; chirp k's first wait shows the frame it came in.
    std::vector<ToneChange> expectedChirps;
    for (int k = 1; k <= 70; ++k) {
        const std::int64_t startMs = WAVE_START_MS + 24 * (k - 1);
        expectTitleFrame(shownAt(record, startMs), 17 + 5 * (k - 1));
        const std::vector<ToneChange> chirp = chirpTones(startMs, 34 * k - 17);
        expectedChirps.insert(expectedChirps.end(), chirp.begin(), chirp.end());
    }
    ASSERT_GT(record.tones.size(), BOX_TONES);
    const std::vector<ToneChange> wave(
        record.tones.begin() + static_cast<std::ptrdiff_t>(BOX_TONES), record.tones.end());
    ASSERT_EQ(wave.size(), expectedChirps.size() + 199 * 3 + 1);
    EXPECT_TRUE(std::equal(expectedChirps.begin(), expectedChirps.end(), wave.begin()));

    // Frame 365, the first of pass 27, ends the wave all in light red with red to come.
    const std::int64_t sweepStartMs = WAVE_START_MS + 70 * 24;
    const ShownScreen& last = shownAt(record, sweepStartMs);
    expectTitleFrame(last, 365);
    EXPECT_EQ(last.textAttr, 0x04);
    for (int column = 33; column <= 46; ++column) {
        EXPECT_EQ(last.attributeAt(column, 13), 0x0C);
    }

    // 199 steps of three 1 ms tones, each step 12 Hz below the one before.
    const auto sweep = wave.begin() + static_cast<std::ptrdiff_t>(expectedChirps.size());
    for (int step = 0; step < 199; ++step) {
        const int pitchHz = 2395 - 12 * step;
        const std::array<int, 3> tonesHz{pitchHz, pitchHz + 90, 2 * pitchHz};
        for (int tone = 0; tone < 3; ++tone) {
            const ToneChange& played = sweep[3 * step + tone];
            EXPECT_EQ(played.atMs, sweepStartMs + 3 * step + tone);
            EXPECT_EQ(played.pitchHz, tonesHz[static_cast<std::size_t>(tone)]) << "step " << step;
        }
    }
    EXPECT_EQ(sweep[0], (ToneChange{6336, 2395}));
    EXPECT_EQ(sweep[2], (ToneChange{6338, 4790}));
    EXPECT_EQ(sweep[3 * 198], (ToneChange{6930, 19}));
    EXPECT_EQ(sweep[3 * 198 + 2], (ToneChange{6932, 38}));
    EXPECT_EQ(wave.back(), (ToneChange{6933, 0}));

    // The whole opening holds 6,933 ms of delay.
    EXPECT_EQ(record.endMs, 6933);
    EXPECT_FALSE(record.keyWaiting);
}

struct EarlyKey {
    std::int64_t keyAtMs;
    int lastFrame;
    std::int64_t sweepStartMs;
    std::vector<ToneChange> waveTones; // from the start of the frames on
};

// One frame, then a sweep from a count of 1 in which only 91 Hz is high enough to sound.
const std::vector<ToneChange> AFTER_ONE_FRAME{{4657, 91}, {4659, 0}};
// Frame 17's chirp leaves the count at 46: a sweep of three steps.
const std::vector<ToneChange> AFTER_FRAME_17{{4656, 517}, {4662, 567}, {4666, 517}, {4670, 734},
                                             {4676, 551}, {4680, 46},  {4681, 136}, {4682, 92},
                                             {4683, 34},  {4684, 124}, {4685, 68},  {4686, 22},
                                             {4687, 112}, {4688, 44},  {4689, 0}};

// Keys waiting when the frames start (pressed during the spiral, the box, or by the box's
// last wait), and keys arriving during frame 17's chirp.
const std::vector<EarlyKey> EARLY_KEYS{
    {100, 1, 4656, AFTER_ONE_FRAME},  {2000, 1, 4656, AFTER_ONE_FRAME},
    {4656, 1, 4656, AFTER_ONE_FRAME}, {4657, 17, 4680, AFTER_FRAME_17},
    {4680, 17, 4680, AFTER_FRAME_17},
};

TEST(TitleWave, AWaitingKeyEndsTheWaveAndStaysQueued) {
    HeadlessHost quietHost;
    const OpeningRecord quiet = recordOpening(quietHost);

    for (const EarlyKey& early : EARLY_KEYS) {
        SCOPED_TRACE("key at " + std::to_string(early.keyAtMs) + " ms");
        HeadlessHost host;
        host.pressKeyAt(early.keyAtMs);
        const OpeningRecord record = recordOpening(host);

        // Nothing before the wave looks at the keyboard, so up to there nothing changes.
        ASSERT_GT(record.tones.size(), BOX_TONES);
        EXPECT_TRUE(std::equal(quiet.tones.begin(),
                               quiet.tones.begin() + static_cast<std::ptrdiff_t>(BOX_TONES),
                               record.tones.begin()));
        const std::vector<ToneChange> wave(
            record.tones.begin() + static_cast<std::ptrdiff_t>(BOX_TONES), record.tones.end());
        EXPECT_EQ(wave, early.waveTones);

        expectTitleFrame(shownAt(record, early.sweepStartMs), early.lastFrame);
        EXPECT_EQ(record.endMs, early.waveTones.back().atMs);
        EXPECT_TRUE(record.keyWaiting);
    }
}

} // namespace
