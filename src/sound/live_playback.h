// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/sound_format.h"
#include "sound/speaker_renderer.h"
#include "sound/tone_change.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <variant>
#include <vector>

// What a host tells the live speaker, in the order it says it.
// Schedule time 0 ms is at steadyNs on the steady clock, until the next origin.
struct ScheduleOrigin {
    std::int64_t steadyNs;
};
// Silence from the first sample still open, once the changes due by steady time steadyNs
// have sounded; changes handed over early for later are dropped, and nothing comes after.
struct SoundStop {
    std::int64_t steadyNs;
};
using SpeakerEvent = std::variant<ScheduleOrigin, ToneChange, SoundStop>;

// Where a tone change went in the stream: the change as the host handed it over, the
// steady time its schedule put it at, and the stream sample it sounds from.
struct PlacedTone {
    ToneChange tone;
    std::int64_t dueNs;
    std::int64_t sample;

    friend bool operator==(const PlacedTone&, const PlacedTone&) = default;
};

struct LiveTiming {
    // Changes that came after their sample had been rendered: they sounded late.
    std::int64_t lateChanges = 0;
    // Times the stream's clock was found to have drifted from the steady clock (or a
    // stall to have moved it) and schedule times were mapped afresh.
    std::int64_t realignments = 0;
    // The least time by which a change came before its sample was rendered.
    std::int64_t leastLeadSamples = std::numeric_limits<std::int64_t>::max();
};

// The live speaker's stream, one block at a time, for an audio callback. A tone at
// schedule time s sounds at the stream sample that is being rendered when the steady clock
// reads origin + s, plus LATENCY_SAMPLES: so each change has that long to reach the
// callback, and the changes keep their spacing in the stream to the sample, however the
// host's calls and the callbacks are timed. No clock is read here; the caller says when
// each block is rendered.
//
// The stream's clock has to be taken afresh now and then: the audio clock and the steady
// clock drift apart by their rates, a stalled process or device leaves the stream behind,
// and a stream's first blocks come in a burst as it starts. Taking it afresh moves where
// schedule times land, and a move in the middle of sound would stretch or cut a tone, or
// put a change on or before the one pending before it so that the tone between never
// sounds. So the sound keeps to where it was, and the move is made where it harms no tone:
// at the first change after a silence, as far as that silence allows, or, for a stall's
// move, at the first change after the host's new origin once the tone before it is
// sounding (the stall cut that tone off anyway). A change never lands on or before the one before
// it: one that would keeps its schedule's distance from it, and the changes after it follow.
class LivePlayback {
public:
    static constexpr std::int64_t LATENCY_MS = 40;
    static constexpr std::int64_t LATENCY_SAMPLES = LATENCY_MS * SAMPLES_PER_MS; // at 48 kHz
    // The stream is taken to have drifted when, in each of DRIFT_WINDOWS windows of stream
    // time in a row, the earliest block came more than DRIFT_TOLERANCE_NS earlier or later
    // than the steady clock foretold: single blocks come late with the scheduler, and the
    // earliest of a window shows the stream's own pace.
    static constexpr std::int64_t DRIFT_WINDOW_MS = 100;
    static constexpr std::int64_t DRIFT_WINDOW_SAMPLES = DRIFT_WINDOW_MS * SAMPLES_PER_MS;
    static constexpr std::size_t DRIFT_WINDOWS = 5;
    static constexpr std::int64_t DRIFT_TOLERANCE_NS = 5'000'000;

    // A stream of sampleRateHz, which need not be whole samples a millisecond.
    explicit LivePlayback(int sampleRateHz = SAMPLE_RATE_HZ);

    // Renders the next block at steady time nowNs, after the events that arrived since
    // the last block. Tones before the first origin are dropped.
    void render(std::span<std::int16_t> out, std::int64_t nowNs,
                std::span<const SpeakerEvent> arrived);

    const LiveTiming& timing() const { return timing_; }
    // The stream sample of schedule time 0 ms, once an origin has come: where the sound
    // stands, which is where the stream's clock puts it once any move has been made.
    std::optional<std::int64_t> scheduleZeroSample() const;
    // The tone changes of the last render's events, where they went.
    std::span<const PlacedTone> placed() const { return placed_; }

private:
    void measureClock(std::int64_t nowNs, std::int64_t blockSample);
    void setReference(std::int64_t nowNs, std::int64_t blockSample);
    // The stream sample the clock's reference puts steady time steadyNs at, latency added.
    std::int64_t clockSample(std::int64_t steadyNs) const;
    void schedule(const ToneChange& tone);
    std::int64_t placeChange(std::int64_t atMs);
    void stop(const SoundStop& soundStop);

    int sampleRateHz_;
    double nsPerSample_;
    std::int64_t latencySamples_;
    std::int64_t driftWindowSamples_;
    SpeakerRenderer renderer_;
    // Stream sample referenceSample_ was being rendered at steady time referenceNs_.
    std::optional<std::int64_t> referenceNs_;
    std::int64_t referenceSample_ = 0;
    std::optional<std::int64_t> originNs_;
    std::int64_t windowStartSample_ = 0;
    std::int64_t windowEarliestNs_ = std::numeric_limits<std::int64_t>::max();
    // How early (below 0) or late the earliest block of each window came, latest last.
    std::array<std::int64_t, DRIFT_WINDOWS> windowsEarliestNs_{};
    std::size_t windowsSeen_ = 0;
    bool stopped_ = false;
    // How far the sound stands after where the clock puts it, in samples: the move not yet
    // made.
    std::int64_t owedSamples_ = 0;
    // The change placed last: its sample, its origin and schedule time, and whether it
    // began a silence; and whether no change has come since the origin moved.
    std::optional<std::int64_t> lastSample_;
    std::int64_t lastOriginNs_ = 0;
    std::int64_t lastAtMs_ = 0;
    bool lastWasSilence_ = true;
    bool originMoved_ = false;
    std::vector<PlacedTone> placed_;
    LiveTiming timing_;
};
