// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/blep_rows.h"
#include "sound_test_support.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr std::int64_t D = SquareWaveSynth::DELAY_SAMPLES;

// The speaker's pitches across the intro: the tune's lowest and highest, chirp and sweep
// tones, the highest chirp tone, and the sweep's last ones below 50 Hz.
constexpr std::array<std::uint16_t, 12> PITCHES_HZ = {19,  38,   81,   110,  147,  500,
                                                      700, 1457, 2395, 3371, 4790, 7589};

std::vector<float> steadyTone(std::uint16_t pitchHz, std::int64_t durationMs) {
    const std::vector<SampleToneChange> changes = changesOf({{pitchHz, durationMs}});
    return renderSpeaker(changes, changes.back().sample + 2 * D);
}

// The largest step between neighbouring samples in [from, to).
float sharpestStep(const std::vector<float>& sound, std::int64_t from, std::int64_t to) {
    float sharpest = 0.0f;
    for (std::int64_t n = std::max<std::int64_t>(from, 1); n < to; ++n) {
        sharpest = std::max(sharpest, std::abs(sound[static_cast<std::size_t>(n)] -
                                               sound[static_cast<std::size_t>(n - 1)]));
    }
    return sharpest;
}

// The table the build made is the design's, value for value: the sound of a stale or
// wrongly written table would differ from the one the other tests measure.
TEST(BlepTable, BuiltTableIsTheDesignBitForBit) {
    const BlepRows designed = designBlepRows();
    for (std::size_t phase = 0; phase < designed.size(); ++phase) {
        for (std::size_t j = 0; j < designed[phase].size(); ++j) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(BLEP_ROWS[phase][j]),
                      std::bit_cast<std::uint32_t>(designed[phase][j]))
                << "phase " << phase << ", tap " << j;
        }
    }
    EXPECT_EQ(BLEP_ROWS.front().front(), 0.0f);
    EXPECT_FLOAT_EQ(BLEP_ROWS.back().back(), 1.0f);
}

// The web page's speaker makes its table as it starts, in a single integration step between
// two points: its sound may differ from the built table's only far below the 16-bit output's
// step (3e-5).
TEST(BlepTable, TableMadeInOneIntegrationStepIsWithinTwoMillionthsOfTheBuiltOne) {
    const BlepRows quick = designBlepRows(1);
    float furthest = 0.0f;
    for (std::size_t phase = 0; phase < quick.size(); ++phase) {
        for (std::size_t j = 0; j < quick[phase].size(); ++j) {
            furthest = std::max(furthest, std::abs(quick[phase][j] - BLEP_ROWS[phase][j]));
        }
    }
    EXPECT_LT(furthest, 2e-6f);
    EXPECT_GT(furthest, 0.0f) << "one integration step should not give the sixteen steps' table";
}

TEST(SquareWave, SteadyToneHasItsPitchAndTheIdealWavesEdges) {
    for (const std::uint16_t pitchHz : PITCHES_HZ) {
        SCOPED_TRACE(pitchHz);
        const std::vector<float> sound = steadyTone(pitchHz, 2000);
        expectEdgesOfIdealWave(sound, changesOf({{pitchHz, 2000}}));
        if (pitchHz > 50) {
            const double measuredHz = pitchBetween(findEdges(sound, HALF_LEVEL), 0, 96'000);
            EXPECT_NEAR(measuredHz, pitchHz, 0.005 * pitchHz);
        }
    }
}

TEST(SquareWave, AtABrowsersRateToneHasItsPitchAndLevel) {
    constexpr int RATE_HZ = 44'100;
    for (const std::uint16_t pitchHz :
         {std::uint16_t{81}, std::uint16_t{1457}, std::uint16_t{7589}}) {
        SCOPED_TRACE(pitchHz);
        SpeakerRenderer renderer(RATE_HZ);
        renderer.change({0, pitchHz});
        std::vector<float> sound(RATE_HZ);
        renderer.render(sound);
        // The analysis counts in samples of the 48 kHz stream.
        const double measuredHz =
            pitchBetween(findEdges(sound, HALF_LEVEL), 0, RATE_HZ) * RATE_HZ / SAMPLE_RATE_HZ;
        EXPECT_NEAR(measuredHz, pitchHz, 0.005 * pitchHz);
        const double peak = peakDbfs(sound);
        EXPECT_LE(peak, -11.5);
        EXPECT_GE(peak, -14.0);
    }
}

TEST(SquareWave, PeaksAtAboutMinus12Dbfs) {
    for (const std::uint16_t pitchHz : PITCHES_HZ) {
        SCOPED_TRACE(pitchHz);
        const double peak = peakDbfs(steadyTone(pitchHz, 500));
        EXPECT_LE(peak, -12.0);
        EXPECT_GE(peak, -14.0);
    }
}

// Tones that end in the flat part of a half cycle, so that the last sounding sample is
// the one before the end.
struct ToneSpan {
    std::uint16_t pitchHz;
    std::int64_t startSample;
    std::int64_t lengthSamples;
};
constexpr std::array<ToneSpan, 6> TONE_SPANS = {{
    {81, 480, 240},   // a 5 ms trill tone
    {550, 1000, 192}, // a chirp's 4 ms
    {2395, 2000, 48}, // a sweep's 1 ms
    {4790, 333, 48},  // a sweep's 1 ms
    {7589, 777, 192}, // the highest chirp tone, 4 ms
    {110, 5000, 960}, // 20 ms
}};

TEST(SquareWave, ToneSoundsFromItsFirstSampleToItsLastAndIsSilentAround) {
    for (const ToneSpan& tone : TONE_SPANS) {
        SCOPED_TRACE(tone.pitchHz);
        const std::int64_t end = tone.startSample + tone.lengthSamples;
        const std::vector<SampleToneChange> changes = {{tone.startSample, tone.pitchHz}, {end, 0}};
        const std::vector<Edge> ideal = idealEdges(changes, end);
        ASSERT_TRUE(ideal.empty() || ideal.back().time < static_cast<double>(end) - 2.5)
            << "the case must not end on an edge";
        const std::vector<float> sound = renderSpeaker(changes, end + 3 * D);

        const SoundingSpan span = soundingSpan(sound, 0, end + 3 * D);
        EXPECT_EQ(span.first, tone.startSample);
        EXPECT_EQ(span.end, end);
        EXPECT_TRUE(allZero(sound, 0, tone.startSample - D));
        EXPECT_TRUE(allZero(sound, end + D, end + 3 * D));
    }
}

// The sharpest step between two samples that a band-limited edge can make: one that lies
// half-way between them, as every edge of a 500 Hz tone started on a sample does.
float sharpestEdgeStep() {
    const std::vector<float> steady = steadyTone(500, 50);
    return sharpestStep(steady, 2 * D, sampleAtMs(50) - 2 * D);
}

TEST(SquareWave, PitchChangeKeepsThePhaseWithNoStepSharperThanAnEdge) {
    // Trill, chirp and sweep changes, up and down.
    const std::vector<TimedTone> tones = {
        {81, 5},   {109, 5},  {82, 5},   {110, 5},  {500, 6},  {550, 4}, {500, 4}, {700, 6},
        {2395, 1}, {2485, 1}, {4790, 1}, {2383, 1}, {7589, 4}, {117, 5}, {118, 5}, {98, 10}};
    const std::vector<SampleToneChange> changes = changesOf(tones, 1);
    const std::vector<float> sound = renderSpeaker(changes, changes.back().sample + 2 * D);
    expectEdgesOfIdealWave(sound, changes);
    const float edge = sharpestEdgeStep();
    for (std::size_t i = 1; i + 1 < changes.size(); ++i) {
        EXPECT_LE(sharpestStep(sound, changes[i].sample - D, changes[i].sample + D), edge * 1.001f)
            << "at the change to " << changes[i].pitchHz << " Hz";
    }
}

// A tone that sounds, rests and sounds again, its changes to and from silence away from
// its own edges.
struct RestCase {
    std::uint16_t pitchHz;
    std::int64_t soundMs;
    std::int64_t restMs;
};
constexpr std::array<RestCase, 7> REST_CASES = {{
    {19, 7, 3},
    {38, 7, 3},
    {81, 5, 20},
    {110, 5, 20},
    {147, 5, 20},
    {550, 4, 2},
    {1457, 4, 2},
}};

// Going silent or sounding again is a band-limited step of half an edge's height (with a
// little more for the ripple of the wave's own edges nearby); a sharp step of that height
// would be half as sharp again.
TEST(SquareWave, StepToOrFromSilenceIsHalfAsSharpAsAnEdge) {
    const float edge = sharpestEdgeStep();
    for (const RestCase& rest : REST_CASES) {
        SCOPED_TRACE(rest.pitchHz);
        const std::vector<SampleToneChange> changes = changesOf(
            {{rest.pitchHz, rest.soundMs}, {0, rest.restMs}, {rest.pitchHz, rest.soundMs}}, 1);
        for (const Edge& ideal : idealEdges(changes, changes.back().sample)) {
            for (const SampleToneChange& change : changes) {
                ASSERT_GT(std::abs(ideal.time - (static_cast<double>(change.sample) - 0.5)), 3.0)
                    << "the case must change away from the wave's edges";
            }
        }
        const std::vector<float> sound = renderSpeaker(changes, changes.back().sample + 2 * D);
        for (const SampleToneChange& change : changes) {
            EXPECT_LE(sharpestStep(sound, change.sample - 2, change.sample + 2),
                      0.5f * edge * 1.05f)
                << "at sample " << change.sample;
        }
    }
}

TEST(SquareWave, RepeatedSilenceChangesNothing) {
    const std::vector<SampleToneChange> once = {{100, 500}, {1000, 0}, {2000, 600}};
    const std::vector<SampleToneChange> twice = {{100, 500}, {1000, 0}, {1500, 0}, {2000, 600}};
    EXPECT_EQ(renderSpeaker(once, 3000), renderSpeaker(twice, 3000));
}

TEST(SquareWave, RenderingInBlocksGivesTheSameSamples) {
    const std::vector<SampleToneChange> changes =
        changesOf({{81, 5}, {109, 5}, {0, 20}, {7589, 4}});
    const std::int64_t count = changes.back().sample + 2 * D;
    SpeakerRenderer renderer;
    for (const SampleToneChange& change : changes) {
        renderer.change(change);
    }
    std::vector<float> blocks(static_cast<std::size_t>(count));
    std::span<float> rest(blocks);
    for (std::size_t size = 1; !rest.empty(); size = size * 3 + 1) {
        const std::size_t block = std::min(size, rest.size());
        renderer.render(rest.first(block));
        rest = rest.subspan(block);
    }
    EXPECT_EQ(blocks, renderSpeaker(changes, count));
}

} // namespace
