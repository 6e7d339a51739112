// SPDX-License-Identifier: GPL-2.0-or-later
#include "measure/pcm_stream.h"
#include "sound/live_playback.h"
#include "sound_test_support.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr std::int64_t NS_PER_MS = 1'000'000;
constexpr std::int64_t BLOCK = 480;
constexpr std::int64_t LATENCY = LivePlayback::LATENCY_SAMPLES;

// Drives a LivePlayback like an audio callback with a clock of its own: block after
// block, each rendered when the stream's clock says, events handed over before a block.
class Callback {
public:
    explicit Callback(double streamSpeed = 1.0, int sampleRateHz = SAMPLE_RATE_HZ)
        : playback(sampleRateHz), speed_(streamSpeed), sampleRateHz_(sampleRateHz) {}

    // The steady time block number `block` is rendered at.
    std::int64_t blockNs(std::int64_t block) const {
        return START_NS + static_cast<std::int64_t>(static_cast<double>(block * BLOCK) *
                                                    (1e9 / sampleRateHz_) / speed_);
    }
    std::int64_t nowNs() const { return blockNs(blocks_) + delayNs_; }

    void send(const SpeakerEvent& event) { events_.push_back(event); }
    void stallFor(std::int64_t durationNs) { delayNs_ += durationNs; }

    void renderBlocks(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            std::vector<std::int16_t> block(BLOCK);
            playback.render(block, nowNs(), events_);
            events_.clear();
            stream.insert(stream.end(), block.begin(), block.end());
            ++blocks_;
        }
    }

    LivePlayback playback;
    std::vector<std::int16_t> stream;

private:
    static constexpr std::int64_t START_NS = 5'000'000'000;
    double speed_;
    int sampleRateHz_;
    std::int64_t blocks_ = 0;
    std::int64_t delayNs_ = 0;
    std::vector<SpeakerEvent> events_;
};

std::vector<std::int16_t> pcmOf(const std::vector<float>& sound) {
    std::vector<std::int16_t> pcm;
    for (const float sample : sound) {
        pcm.push_back(pcm16(sample));
    }
    return pcm;
}

// The offline rendering of the changes, moved to start at stream sample `at`.
std::vector<std::int16_t> renderedAt(std::int64_t at, const std::vector<SampleToneChange>& changes,
                                     std::int64_t count) {
    std::vector<SampleToneChange> moved;
    for (const SampleToneChange& change : changes) {
        moved.push_back({change.sample + at, change.pitchHz});
    }
    return pcmOf(renderSpeaker(moved, count));
}

TEST(LivePlayback, TonesSoundAtTheirScheduleTimesPlusTheLatencyWhateverTheBlocks) {
    Callback callback;
    callback.renderBlocks(3);
    // The schedule starts now; its tones arrive on time, a few blocks at once.
    const std::int64_t originNs = callback.nowNs();
    callback.send(ScheduleOrigin{originNs});
    const std::vector<TimedTone> tones = {{81, 5}, {109, 5}, {0, 20}, {550, 4}, {7589, 4}};
    const std::vector<SampleToneChange> changes = changesOf(tones, 10);
    for (const SampleToneChange& change : changes) {
        callback.send(ToneChange{change.sample / SAMPLES_PER_MS, change.pitchHz});
    }
    callback.renderBlocks(20);

    const std::int64_t zero = 3 * BLOCK + LATENCY;
    EXPECT_EQ(callback.playback.scheduleZeroSample(), zero);
    EXPECT_EQ(callback.stream,
              renderedAt(zero, changes, static_cast<std::int64_t>(callback.stream.size())));
    EXPECT_EQ(callback.playback.timing().lateChanges, 0);
    EXPECT_EQ(callback.playback.timing().realignments, 0);
    EXPECT_EQ(callback.playback.timing().leastLeadSamples,
              zero + sampleAtMs(10) - (3 * BLOCK + SquareWaveSynth::DELAY_SAMPLES));
}

// A browser's stream runs at 44.1 kHz, where a millisecond is 44.1 samples: the latency and
// each schedule time fall on the first sample at or after them.
TEST(LivePlayback, TonesSoundAtTheirSamplesAtTheStreamsOwnRate) {
    constexpr int RATE_HZ = 44'100;
    Callback callback(1.0, RATE_HZ);
    callback.renderBlocks(3);
    callback.send(ScheduleOrigin{callback.nowNs()});
    const std::vector<ToneChange> tones = {{0, 81}, {5, 109}, {11, 0}, {37, 550}, {41, 0}};
    for (const ToneChange& tone : tones) {
        callback.send(tone);
    }
    callback.renderBlocks(20);

    const std::int64_t zero = 3 * BLOCK + 1764;
    EXPECT_EQ(callback.playback.scheduleZeroSample(), zero);
    SpeakerRenderer renderer(RATE_HZ);
    for (const ToneChange& tone : tones) {
        renderer.change({zero + sampleAtMs(tone.atMs, RATE_HZ), tone.pitchHz});
    }
    std::vector<float> expected(callback.stream.size());
    renderer.render(expected);
    EXPECT_EQ(sampleAtMs(37, RATE_HZ), 1632); // 1631.7 samples
    EXPECT_EQ(callback.stream, pcmOf(expected));
    EXPECT_EQ(callback.playback.timing().lateChanges, 0);
}

TEST(LivePlayback, NewOriginPlacesTheFollowingTonesFromItAndTakesTheStreamsClockAfresh) {
    Callback callback;
    callback.send(ScheduleOrigin{callback.nowNs()});
    callback.send(ToneChange{0, 100});
    callback.renderBlocks(10);
    // The process stood still for two seconds; the host starts its schedule again from the
    // present at 100 ms, and the stream's clock was stopped too.
    callback.stallFor(2000 * NS_PER_MS);
    const std::int64_t stallEndNs = callback.nowNs();
    callback.send(ScheduleOrigin{stallEndNs - 100 * NS_PER_MS});
    callback.send(ToneChange{100, 200});
    callback.send(ToneChange{110, 0});
    callback.renderBlocks(10);

    const std::int64_t zero = 10 * BLOCK + LATENCY - sampleAtMs(100);
    EXPECT_EQ(callback.playback.scheduleZeroSample(), zero);
    const std::vector<SampleToneChange> changes = {
        {LATENCY, 100}, {zero + sampleAtMs(100), 200}, {zero + sampleAtMs(110), 0}};
    EXPECT_EQ(callback.stream,
              renderedAt(0, changes, static_cast<std::int64_t>(callback.stream.size())));
    EXPECT_EQ(callback.playback.timing().lateChanges, 0);
}

// The changes after it keep their distance from it, so the late tone keeps its length.
TEST(LivePlayback, LateToneSoundsAtTheFirstSampleStillOpenAndIsCounted) {
    Callback callback;
    callback.send(ScheduleOrigin{callback.nowNs()});
    callback.renderBlocks(10);
    // Schedule time 0 was rendered long ago.
    callback.send(ToneChange{0, 300});
    callback.send(ToneChange{200, 0});
    callback.renderBlocks(30);

    const std::int64_t open = 10 * BLOCK + SquareWaveSynth::DELAY_SAMPLES;
    const std::vector<SampleToneChange> changes = {{open, 300}, {open + sampleAtMs(200), 0}};
    EXPECT_EQ(callback.stream,
              renderedAt(0, changes, static_cast<std::int64_t>(callback.stream.size())));
    EXPECT_EQ(callback.playback.timing().lateChanges, 1);
    EXPECT_EQ(callback.playback.timing().leastLeadSamples, LATENCY - open);
}

// A silence that ends where it starts is no place for the move the late change left
// owing: the sound goes on without a gap, and the move waits for a silence with a length.
TEST(LivePlayback, MoveWaitsForASilenceWithALength) {
    Callback callback;
    callback.send(ScheduleOrigin{callback.nowNs()});
    callback.renderBlocks(10);
    for (const ToneChange tone :
         std::vector<ToneChange>{{0, 300}, {100, 0}, {100, 400}, {150, 0}, {400, 500}}) {
        callback.send(tone);
    }
    callback.renderBlocks(1);

    const std::int64_t open = 10 * BLOCK + SquareWaveSynth::DELAY_SAMPLES;
    std::vector<std::int64_t> samples;
    for (const PlacedTone& placed : callback.playback.placed()) {
        samples.push_back(placed.sample);
    }
    const std::vector<std::int64_t> expected = {open, open + sampleAtMs(100),
                                                open + sampleAtMs(100), open + sampleAtMs(150),
                                                LATENCY + sampleAtMs(400)};
    EXPECT_EQ(samples, expected);
}

TEST(LivePlayback, StreamClockDriftingFromTheSteadyClockIsRealigned) {
    constexpr double DRIFT = 0.01;
    constexpr std::int64_t SECONDS = 10;
    // Latency may stray by the tolerance, and by what drifts in the windows it takes to be
    // sure of the drift, and by a block either way.
    const double strayMs = LivePlayback::DRIFT_TOLERANCE_NS / 1e6 +
                           DRIFT * static_cast<double>(LivePlayback::DRIFT_WINDOW_SAMPLES) *
                               LivePlayback::DRIFT_WINDOWS / SAMPLES_PER_MS +
                           static_cast<double>(BLOCK) / SAMPLES_PER_MS;
    for (const double speed : {1.0 - DRIFT, 1.0 + DRIFT}) {
        SCOPED_TRACE(speed);
        Callback callback(speed);
        const std::int64_t originNs = callback.nowNs();
        callback.send(ScheduleOrigin{originNs});
        // A host on the steady clock: every 100 ms a tone of 50 ms, then 50 ms of silence,
        // each sent when its schedule time comes.
        std::int64_t nextMs = 0;
        while (nextMs < SECONDS * 1000) {
            while (originNs + nextMs * NS_PER_MS <= callback.nowNs()) {
                const bool sounding = nextMs % 100 == 0;
                callback.send(ToneChange{nextMs, static_cast<std::uint16_t>(sounding ? 200 : 0)});
                nextMs += 50;
            }
            callback.renderBlocks(1);
        }
        callback.renderBlocks(10);

        const LiveTiming timing = callback.playback.timing();
        EXPECT_GE(timing.realignments, 5);
        EXPECT_EQ(timing.lateChanges, 0);
        const std::vector<std::int64_t> starts = soundOnsets(callback.stream);
        ASSERT_EQ(starts.size(), static_cast<std::size_t>(SECONDS * 10));
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // When the start is rendered, against when its schedule time came.
            const double renderedNs = static_cast<double>(callback.blockNs(0)) +
                                      static_cast<double>(starts[i]) * 1e9 / SAMPLE_RATE_HZ / speed;
            const double scheduleNs =
                static_cast<double>(originNs) + static_cast<double>(i) * 100.0 * NS_PER_MS;
            const double latencyMs = (renderedNs - scheduleNs) / 1e6;
            EXPECT_NEAR(latencyMs, static_cast<double>(LATENCY) / SAMPLES_PER_MS, strayMs)
                << "tone " << i;
        }
    }
}

TEST(LivePlayback, StopSilencesAtOnceAndForGood) {
    Callback callback;
    callback.send(ScheduleOrigin{callback.nowNs()});
    callback.send(ToneChange{0, 440});
    callback.renderBlocks(10);
    callback.send(SoundStop{callback.nowNs()});
    callback.send(ToneChange{1000, 440});
    callback.renderBlocks(200);

    const std::int64_t open = 10 * BLOCK + SquareWaveSynth::DELAY_SAMPLES;
    const std::vector<SampleToneChange> changes = {{LATENCY, 440}, {open, 0}};
    EXPECT_EQ(callback.stream,
              renderedAt(0, changes, static_cast<std::int64_t>(callback.stream.size())));
}

// A host that runs ahead of the clock hands its changes over early; when the program ends
// at once (its window closed) those due after the end never sound.
TEST(LivePlayback, StopDropsTheChangesHandedOverForLaterThanItsTime) {
    Callback callback;
    const std::int64_t originNs = callback.nowNs();
    callback.send(ScheduleOrigin{originNs});
    callback.send(ToneChange{0, 440});
    callback.send(ToneChange{20, 550});
    callback.send(ToneChange{300, 660});
    callback.renderBlocks(10);
    callback.send(SoundStop{originNs + 150 * NS_PER_MS});
    callback.renderBlocks(60);

    const std::int64_t open = 10 * BLOCK + SquareWaveSynth::DELAY_SAMPLES;
    const std::vector<SampleToneChange> changes = {
        {LATENCY, 440}, {LATENCY + 20 * SAMPLES_PER_MS, 550}, {open, 0}};
    EXPECT_EQ(callback.stream,
              renderedAt(0, changes, static_cast<std::int64_t>(callback.stream.size())));
}

TEST(LivePlayback, TonesBeforeAnyOriginAreDropped) {
    Callback callback;
    callback.send(ToneChange{0, 440});
    callback.renderBlocks(10);
    EXPECT_EQ(callback.stream, std::vector<std::int16_t>(10 * BLOCK, 0));
    EXPECT_FALSE(callback.playback.scheduleZeroSample());
}

} // namespace
