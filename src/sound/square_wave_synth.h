// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/blep_table.h"
#include "sound/sound_format.h"

#include <array>
#include <cstdint>
#include <span>

// The speaker's square wave, one sample at a time. Its edges are band-limited steps, so
// each finished sample comes out DELAY_SAMPLES after the point in time it stands for: the
// caller hands over the changes due at sample n when it makes sample n + DELAY_SAMPLES.
class SquareWaveSynth {
public:
    static constexpr int DELAY_SAMPLES = BLEP_HALF_WIDTH;
    // The flat level, -14 dBFS, for peaks of about -12 dBFS (-13.8 to -11.8 from 19 to
    // 7,589 Hz): the band-limited wave overshoots it, most at the highest pitches, where it
    // is little more than its fundamental, 4/pi of the level.
    static constexpr float LEVEL = 0.2f;

    explicit SquareWaveSynth(int sampleRateHz = SAMPLE_RATE_HZ) : sampleRateHz_(sampleRateHz) {}

    // Makes the next sample. The changes (pitches in hertz, 0 for silence) take effect in
    // order half a sample before it: a tone started from silence begins with the high half
    // of its wave, and a new pitch carries on from the phase the old one reached.
    float next(std::span<const std::uint16_t> changes = {});

private:
    void advance(double fromTime, double toTime);
    void change(std::uint16_t pitchHz, double atTime);
    void addStep(double atTime, float height);

    // The ring holds the samples still open to the steps of edges near them.
    static constexpr std::size_t RING_SIZE = 64;
    static_assert(RING_SIZE >= BLEP_WIDTH && (RING_SIZE & (RING_SIZE - 1)) == 0);

    const BlepTable& table_ = blepTable();
    int sampleRateHz_;
    std::array<float, RING_SIZE> ring_{};
    std::size_t now_ = 0; // ring index of the sample being made
    double phase_ = 0.0;  // cycles, 0 <= phase < 1; the wave is high below 0.5
    double cyclesPerSample_ = 0.0;
    float level_ = 0.0f; // what the wave stands at now, without the steps' ripple
    BlepTable::Row step_{};
};
