// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound_test_support.h"

#include <array>
#include <gtest/gtest.h>

namespace {

constexpr std::int64_t D = SquareWaveSynth::DELAY_SAMPLES;

// A chirp on a base pitch: five tones (6, 4, 4, 6 and 4 ms) whose last goes on sounding;
// here it is followed for 10 ms and then silenced.
std::vector<TimedTone> chirpTones(int base) {
    const auto hz = [](int pitch) { return static_cast<std::uint16_t>(pitch); };
    return {{hz(base + 500), 6},
            {hz(base + 550), 4},
            {hz(base + 500), 4},
            {hz(2 * base + 700), 6},
            {hz(3 * base + 500), 4 + 10}};
}

// The closing sweep from a pitch: steps of three 1 ms tones (p, p + 90, 2p), p falling by
// 12 while it is 16 or more.
std::vector<TimedTone> sweepTones(int fromHz) {
    std::vector<TimedTone> tones;
    for (int pitch = fromHz; pitch >= 16; pitch -= 12) {
        for (const int hz : {pitch, pitch + 90, 2 * pitch}) {
            tones.push_back({static_cast<std::uint16_t>(hz), 1});
        }
    }
    return tones;
}

void expectEachTonesPitch(const std::vector<float>& sound,
                          const std::vector<SampleToneChange>& changes, std::size_t count) {
    const std::vector<Edge> edges = findEdges(sound, HALF_LEVEL);
    for (std::size_t i = 0; i < count; ++i) {
        const double pitchHz = changes[i].pitchHz;
        SCOPED_TRACE(pitchHz);
        const double measuredHz = pitchBetween(edges, static_cast<double>(changes[i].sample),
                                               static_cast<double>(changes[i + 1].sample) - 1);
        EXPECT_NEAR(measuredHz, pitchHz, 0.005 * pitchHz);
    }
}

TEST(OpeningSound, ChirpSoundsItsFiveTones) {
    // The first chirp of each letter; a letter's last; the word's last; the title wave's
    // last, with the highest tone of all (7589 Hz).
    for (const int base : {0, 957, 1189, 2363}) {
        SCOPED_TRACE(base);
        const std::vector<SampleToneChange> changes = changesOf(chirpTones(base), 1);
        const std::vector<float> sound = renderSpeaker(changes, changes.back().sample + 2 * D);
        expectEdgesOfIdealWave(sound, changes);
        expectEachTonesPitch(sound, changes, 5);
        EXPECT_EQ(soundingSpan(sound, 0, changes.back().sample).first, changes.front().sample);
    }
    EXPECT_EQ(chirpTones(2363).back().pitchHz, 7589);
}

TEST(OpeningSound, SweepRunsFromItsFirstStepToItsLastAndStops) {
    const std::vector<TimedTone> tones = sweepTones(2395);
    ASSERT_EQ(tones.size(), 3u * 199);
    const std::vector<SampleToneChange> changes = changesOf(tones);
    const std::int64_t end = changes.back().sample;
    ASSERT_EQ(end, sampleAtMs(597));
    const std::vector<float> sound = renderSpeaker(changes, end + 3 * D);

    // Every tone's pitch shows in the phase at the edges that follow it.
    expectEdgesOfIdealWave(sound, changes);
    // The first step: 2395, 2485 and 4790 Hz, each measured within its millisecond.
    expectEachTonesPitch(sound, changes, 3);
    // The last step, 19, 109 and 38 Hz, is too short to hold an edge of its own: it sounds
    // on the level the wave stands at, to the sweep's last sample, and then stops.
    const std::vector<Edge> ideal = idealEdges(changes, end);
    ASSERT_LT(ideal.back().time, static_cast<double>(end - sampleAtMs(3)) - 2.5);
    const float level = sound[static_cast<std::size_t>(end - sampleAtMs(3) - 3)];
    for (std::int64_t n = end - sampleAtMs(3); n < end - 2; ++n) {
        EXPECT_NEAR(sound[static_cast<std::size_t>(n)], level, 0.1f * SquareWaveSynth::LEVEL);
    }
    EXPECT_EQ(soundingSpan(sound, 0, end + 3 * D).end, end);
    EXPECT_TRUE(allZero(sound, end + D, end + 3 * D));
}

} // namespace
