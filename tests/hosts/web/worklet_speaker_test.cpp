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
    WorkletSpeaker speaker(RATE_HZ);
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
    const std::vector<PlacedTone> expected = {
        {{0, 440}, firstZero}, {{10, 0}, firstZero + 441}, {{20, 440}, secondZero + 882}};
    EXPECT_EQ(speaker.takePlaced(), expected);
    EXPECT_EQ(speaker.scheduleZeroSample(), secondZero);
    EXPECT_TRUE(speaker.takePlaced().empty());
    EXPECT_EQ(speaker.timing().lateChanges, 0);
}
