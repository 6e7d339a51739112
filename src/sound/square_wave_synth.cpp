// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/square_wave_synth.h"

namespace {

// Times within the sample being made, in samples: it stands at 0, the one before at -1.
constexpr double SAMPLE_START = -1.0;
constexpr double CHANGE_TIME = -0.5;
constexpr double SAMPLE_TIME = 0.0;

} // namespace

float SquareWaveSynth::next(std::span<const std::uint16_t> changes) {
    advance(SAMPLE_START, CHANGE_TIME);
    for (const std::uint16_t pitchHz : changes) {
        change(pitchHz, CHANGE_TIME);
    }
    advance(CHANGE_TIME, SAMPLE_TIME);

    ring_[now_] += level_;
    const std::size_t doneIndex = (now_ - DELAY_SAMPLES) & (RING_SIZE - 1);
    const float done = ring_[doneIndex];
    ring_[doneIndex] = 0.0f;
    now_ = (now_ + 1) & (RING_SIZE - 1);
    return done;
}

void SquareWaveSynth::advance(double fromTime, double toTime) {
    if (cyclesPerSample_ == 0.0) {
        return;
    }
    double time = fromTime;
    for (;;) {
        const bool high = phase_ < 0.5;
        const double edgePhase = high ? 0.5 : 1.0;
        const double edgeTime = time + (edgePhase - phase_) / cyclesPerSample_;
        if (edgeTime > toTime) {
            phase_ += (toTime - time) * cyclesPerSample_;
            return;
        }
        const float newLevel = high ? -LEVEL : LEVEL;
        addStep(edgeTime, newLevel - level_);
        level_ = newLevel;
        phase_ = high ? 0.5 : 0.0;
        time = edgeTime;
    }
}

void SquareWaveSynth::change(std::uint16_t pitchHz, double atTime) {
    const double cyclesPerSample = static_cast<double>(pitchHz) / sampleRateHz_;
    if (pitchHz == 0) {
        addStep(atTime, -level_);
        level_ = 0.0f;
    } else if (cyclesPerSample_ == 0.0) {
        phase_ = 0.0;
        addStep(atTime, LEVEL);
        level_ = LEVEL;
    }
    cyclesPerSample_ = cyclesPerSample;
}

// A step of height at atTime (-1 < atTime <= 0): the samples from atTime on already carry
// the new level, so each sample near it gets the band-limited step less the sharp one.
void SquareWaveSynth::addStep(double atTime, float height) {
    if (height == 0.0f) {
        return;
    }
    table_.stepAt(-atTime, step_);
    std::size_t index = (now_ - DELAY_SAMPLES) & (RING_SIZE - 1);
    for (std::size_t j = 0; j < step_.size(); ++j) {
        const float sharp = j < step_.size() / 2 ? 0.0f : 1.0f;
        ring_[index] += height * (step_[j] - sharp);
        index = (index + 1) & (RING_SIZE - 1);
    }
}
