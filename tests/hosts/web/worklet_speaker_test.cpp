// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/worklet_speaker.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int RATE_HZ = 44'100;
constexpr std::int64_t LATENCY_SAMPLES = 1764; // 40 ms at 44.1 kHz
constexpr std::int64_t START_NS = 1'000'000'000;
constexpr std::int64_t BLOCK = 128;

} // namespace

// An origin and the tones after it, then a new origin (the schedule started again after a
// stall) and a tone after that, all in one block: each tone is placed, and reported, from
// the origin it came after.
TEST(WorkletSpeaker, EachToneIsPlacedFromTheOriginItCameAfter) {
    WorkletSpeaker speaker(RATE_HZ, true);
    std::vector<float> block(BLOCK);
    speaker.render(block, START_NS);
    speaker.post(ScheduleOrigin{START_NS});
    speaker.post(ToneChange{0, 440});
    speaker.post(ToneChange{10, 0});
    speaker.post(ScheduleOrigin{START_NS + 500'000'000});
    speaker.post(ToneChange{20, 440});
    const std::int64_t blockNs = BLOCK * 1'000'000'000 / RATE_HZ;
    speaker.render(block, START_NS + blockNs);

    const std::int64_t firstZero = LATENCY_SAMPLES;
    const std::int64_t secondZero = LATENCY_SAMPLES + RATE_HZ / 2;
    const std::int64_t secondOriginNs = START_NS + 500'000'000;
    const std::vector<PlacedTone> expected = {
        {{0, 440}, START_NS, firstZero},
        {{10, 0}, START_NS + 10'000'000, firstZero + 441},
        {{20, 440}, secondOriginNs + 20'000'000, secondZero + 882}};
    EXPECT_EQ(speaker.takePlaced(), expected);
    EXPECT_EQ(speaker.scheduleZeroSample(), secondZero);
    EXPECT_TRUE(speaker.takePlaced().empty());
    EXPECT_EQ(speaker.timing().lateChanges, 0);
}

namespace {

// Tones 5 ms apart handed over at once, as a tune step's are, and a silence after them;
// then, handed over once the stream has been seen to stay behind, one more tone.
const std::vector<ToneChange> CLOSE_TONES = {{0, 440}, {5, 550}, {10, 660}, {15, 0}};
constexpr ToneChange LATER_TONE = {1000, 440};

struct RealignCase {
    const char* what;
    // Blocks rendered between the origin and the tones, and how long the stream stands
    // still before the block that takes them.
    std::int64_t blocksBefore;
    std::int64_t streamStallNs;
};

} // namespace

// The sound has to move between close changes, either because the stream stood still
// after the first two had been handed over, or because the changes came after their
// samples: every change still sounds, in order, the tones keep their lengths, and the
// move is made in the silence after them.
TEST(WorkletSpeaker, ARealignmentBetweenCloseChangesKeepsEveryTone) {
    const std::vector<RealignCase> cases = {
        {"the stream stood still between them", 1, 60'000'000},
        {"they came after their samples", 30, 0},
    };
    const std::int64_t blockNs = BLOCK * 1'000'000'000 / RATE_HZ;
    for (const RealignCase& realign : cases) {
        SCOPED_TRACE(realign.what);
        WorkletSpeaker speaker(RATE_HZ, true);
        std::vector<float> block(BLOCK);
        std::vector<float> stream;
        std::int64_t nowNs = START_NS;
        speaker.post(ScheduleOrigin{START_NS});
        const bool stall = realign.streamStallNs > 0;
        const std::size_t early = stall ? 2 : 0;
        for (std::size_t i = 0; i < early; ++i) {
            speaker.post(CLOSE_TONES[i]);
        }
        const auto renderBlocks = [&](std::int64_t count) {
            for (std::int64_t i = 0; i < count; ++i) {
                speaker.render(block, nowNs);
                stream.insert(stream.end(), block.begin(), block.end());
                nowNs += blockNs;
            }
        };
        renderBlocks(realign.blocksBefore);
        nowNs += realign.streamStallNs;
        for (std::size_t i = early; i < CLOSE_TONES.size(); ++i) {
            speaker.post(CLOSE_TONES[i]);
        }
        renderBlocks(100);
        speaker.post(LATER_TONE);
        renderBlocks(1);

        const std::vector<PlacedTone> placed = speaker.takePlaced();
        ASSERT_EQ(placed.size(), CLOSE_TONES.size() + 1);
        for (std::size_t i = 0; i + 1 < placed.size(); ++i) {
            const ToneChange tone = i < CLOSE_TONES.size() ? CLOSE_TONES[i] : LATER_TONE;
            EXPECT_EQ(placed[i].tone, tone);
            const std::int64_t lengthSamples = placed[i + 1].sample - placed[i].sample;
            EXPECT_GT(lengthSamples, 0) << "change " << i;
            if (tone.pitchHz != 0) {
                EXPECT_EQ(lengthSamples, sampleAtMs(placed[i + 1].tone.atMs, RATE_HZ) -
                                             sampleAtMs(tone.atMs, RATE_HZ))
                    << "tone " << i;
            }
        }
        EXPECT_EQ(speaker.timing().realignments, stall ? 1 : 0);
        // The move was made in the silence: the last tone is back where the clock puts it.
        EXPECT_EQ(placed.back().sample,
                  speaker.scheduleZeroSample().value_or(0) + sampleAtMs(LATER_TONE.atMs, RATE_HZ));
        // The record is what sounded.
        SpeakerRenderer renderer(RATE_HZ);
        for (const PlacedTone& tone : placed) {
            renderer.change({tone.sample, tone.tone.pitchHz});
        }
        std::vector<float> expected(stream.size());
        renderer.render(expected);
        for (float& sample : expected) {
            sample = static_cast<float>(pcm16(sample)) / 32768.0f;
        }
        EXPECT_EQ(stream, expected);
    }
}
