// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/square_wave_synth.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

// A speaker change at a sample of the stream: a tone of pitchHz from that sample on, or
// silence for 0. Apart from ToneChange because a sample is finer than a schedule
// millisecond: the renderer places changes where the live speaker's clock put them.
struct SampleToneChange {
    std::int64_t sample;
    std::uint16_t pitchHz;
};

// The speaker's sound from sample 0 on, block by block, following changes at their
// samples. A change must come while its sample is still open, that is until render has
// given out the sample SquareWaveSynth::DELAY_SAMPLES before it; one that comes later takes
// effect at the first sample still open, and one before an earlier change at that change.
class SpeakerRenderer {
public:
    explicit SpeakerRenderer(int sampleRateHz = SAMPLE_RATE_HZ) : synth_(sampleRateHz) {}

    void change(SampleToneChange toneChange);
    // Forgets the changes not yet made that are due after the sample.
    void dropChangesAfter(std::int64_t sample);
    void render(std::span<float> out);

    // The next sample render gives out.
    std::int64_t nextSample() const { return std::max<std::int64_t>(next_, 0); }
    // The first sample a change can still take effect at.
    std::int64_t firstOpenSample() const { return next_ + SquareWaveSynth::DELAY_SAMPLES; }

private:
    float make();

    SquareWaveSynth synth_;
    // The synthesiser makes each sample DELAY_SAMPLES before it is finished; the first
    // ones it finishes stand before the stream and are dropped.
    std::int64_t next_ = -SquareWaveSynth::DELAY_SAMPLES;
    // Changes not yet made, from pendingStart_ on; their pitches beside them, so that the
    // changes at one sample reach the synthesiser as one span.
    std::vector<std::int64_t> pendingSamples_;
    std::vector<std::uint16_t> pendingPitches_;
    std::size_t pendingStart_ = 0;
};

// The sound of a run that ends at sampleCount: the changes (in order of their samples)
// from sample 0, and silence at the end.
std::vector<float> renderSpeaker(std::span<const SampleToneChange> changes,
                                 std::int64_t sampleCount);

// 16-bit PCM of float samples (full scale 1.0), rounded to the nearest step.
std::int16_t pcm16(float sample);
