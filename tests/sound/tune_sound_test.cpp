// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/text_console.h"
#include "hosts/headless/headless_host.h"
#include "sound_test_support.h"
#include "tune/tune_state.h"
#include "tune/tune_tick.h"

#include <array>
#include <gtest/gtest.h>

namespace {

constexpr std::int64_t D = SquareWaveSynth::DELAY_SAMPLES;
constexpr std::int64_t TRILL_TONE_MS = 5;
constexpr std::int64_t REST_MS = 20;
constexpr std::int64_t HELD_ON_MS = 30; // how long the sound is followed after the last tick

// A held step sounds a-1, b-1, a, b, a, b, a+1, b+1, a, b, a-1, b-1, a, b, a, b; a rest
// step the first twelve of these, then silence.
constexpr std::array<int, 8> STAGE_OFFSETS_HZ = {-1, 0, 0, 1, 0, -1, 0, 0};

void addTrill(std::vector<TimedTone>& tones, int stages, int firstHz, int secondHz) {
    for (int stage = 0; stage < stages; ++stage) {
        const int offsetHz = STAGE_OFFSETS_HZ[static_cast<std::size_t>(stage)];
        tones.push_back({static_cast<std::uint16_t>(firstHz + offsetHz), TRILL_TONE_MS});
        tones.push_back({static_cast<std::uint16_t>(secondHz + offsetHz), TRILL_TONE_MS});
    }
}
void addHeld(std::vector<TimedTone>& tones, int firstHz, int secondHz) {
    addTrill(tones, 8, firstHz, secondHz);
}
void addRest(std::vector<TimedTone>& tones, int firstHz, int secondHz) {
    addTrill(tones, 6, firstHz, secondHz);
    tones.push_back({0, REST_MS});
}

struct PlayedSteps {
    std::vector<float> sound;
    std::int64_t endSample;
};

// The sound of the tune's ticks from the given position, on a headless console, followed
// for HELD_ON_MS after the last tick.
PlayedSteps playTicks(TuneState tune, int ticks) {
    HeadlessHost host;
    TextConsole console(host);
    for (int tick = 0; tick < ticks; ++tick) {
        tuneTick(console, tune);
    }
    std::vector<SampleToneChange> changes;
    for (const ToneChange& tone : host.tones()) {
        changes.push_back({sampleAtMs(tone.atMs), tone.pitchHz});
    }
    const std::int64_t endSample = sampleAtMs(console.scheduleMs());
    return {renderSpeaker(changes, endSample + sampleAtMs(HELD_ON_MS)), endSample};
}

// The expected tones, the last one held on as the played sound is.
std::vector<SampleToneChange> expectedChanges(std::vector<TimedTone> tones) {
    tones.back().durationMs += HELD_ON_MS;
    return changesOf(tones);
}

TEST(TuneSound, HeldRestAndHeldStepsTrillTheirPatternAndRestTwentyMs) {
    const PlayedSteps played = playTicks({1, 1}, 3);
    std::vector<TimedTone> tones;
    addHeld(tones, 82, 110);
    addRest(tones, 82, 100);
    addHeld(tones, 82, 110);
    const std::vector<SampleToneChange> expected = expectedChanges(tones);
    expectEdgesOfIdealWave(played.sound, expected);

    // Sound from the first sample, through the held step into the rest step; the rest
    // step's last 20 ms are silent, and the next step sounds from its first sample on.
    const std::int64_t restStart = sampleAtMs(80 + 60);
    const std::int64_t nextStep = sampleAtMs(160);
    const SoundingSpan before = soundingSpan(played.sound, 0, nextStep);
    EXPECT_EQ(before.first, 0);
    EXPECT_EQ(before.end, restStart);
    EXPECT_EQ(soundingSpan(played.sound, restStart, played.endSample).first, nextStep);
    EXPECT_TRUE(allZero(played.sound, restStart + D, nextStep - D));
}

struct HeldStepCase {
    TuneState tune;
    int firstHz;
    int secondHz;
};
constexpr std::array<HeldStepCase, 4> HELD_STEPS = {{
    {{1, 1}, 82, 110},
    {{4, 1}, 98, 147},
    {{2, 13}, 117, 117},
    {{4, 19}, 123, 123},
}};

TEST(TuneSound, HeldStepOfEachKindTrillsItsPitchesAndHoldsTheLast) {
    for (const HeldStepCase& step : HELD_STEPS) {
        SCOPED_TRACE(testing::Message() << "bar " << step.tune.bar << " step " << step.tune.step);
        const PlayedSteps played = playTicks(step.tune, 1);
        std::vector<TimedTone> tones;
        addHeld(tones, step.firstHz, step.secondHz);
        expectEdgesOfIdealWave(played.sound, expectedChanges(tones));
        EXPECT_EQ(soundingSpan(played.sound, 0, played.endSample + sampleAtMs(HELD_ON_MS)).end,
                  played.endSample + sampleAtMs(HELD_ON_MS));
    }
}

} // namespace
