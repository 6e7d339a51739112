// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/speaker_renderer.h"

#include <algorithm>
#include <cmath>

namespace {

// Queues tone changes and makes the sound one sample at a time. change() keeps the queue in sample
// order, so make() can take what is due as one run from the front and pass its pitches to the
// synthesiser. The two pending vectors are parallel, so entries must be added and removed in both,
// and pendingStart_ must follow when the front is erased.
constexpr std::size_t COMPACT_AFTER = 64;

} // namespace

void SpeakerRenderer::change(SampleToneChange toneChange) {
    std::int64_t sample = std::max(toneChange.sample, firstOpenSample());
    if (pendingStart_ < pendingSamples_.size()) {
        // With a change pending at 100, one asked for at 90 also goes to 100, and both reach the
        // synthesiser together, in call order.
        sample = std::max(sample, pendingSamples_.back());
    }
    pendingSamples_.push_back(sample);
    pendingPitches_.push_back(toneChange.pitchHz);
}

void SpeakerRenderer::dropChangesAfter(std::int64_t sample) {
    std::size_t kept = pendingStart_;
    while (kept < pendingSamples_.size() && pendingSamples_[kept] <= sample) {
        ++kept;
    }
    pendingSamples_.resize(kept);
    pendingPitches_.resize(kept);
}

void SpeakerRenderer::render(std::span<float> out) {
    // Until this has run, firstOpenSample() is 0, so changes at the very start are still in time.
    while (next_ < 0) {
        make();
    }
    for (float& sample : out) {
        sample = make();
    }
}

float SpeakerRenderer::make() {
    const std::int64_t made = next_ + SquareWaveSynth::DELAY_SAMPLES;
    std::size_t due = pendingStart_;
    while (due < pendingSamples_.size() && pendingSamples_[due] <= made) {
        ++due;
    }
    const float sample =
        synth_.next(std::span(pendingPitches_).subspan(pendingStart_, due - pendingStart_));
    pendingStart_ = due;
    // Drop what has been made once it is half the list, so the list stays short and keeps
    // its storage.
    if (pendingStart_ >= COMPACT_AFTER && 2 * pendingStart_ >= pendingSamples_.size()) {
        const auto done = static_cast<std::ptrdiff_t>(pendingStart_);
        // Waiting for half the list means an erase never moves more entries than it removes.
        pendingSamples_.erase(pendingSamples_.begin(), pendingSamples_.begin() + done);
        pendingPitches_.erase(pendingPitches_.begin(), pendingPitches_.begin() + done);
        pendingStart_ = 0;
    }
    ++next_;
    return sample;
}

std::vector<float> renderSpeaker(std::span<const SampleToneChange> changes,
                                 std::int64_t sampleCount) {
    SpeakerRenderer renderer;
    for (const SampleToneChange& toneChange : changes) {
        if (toneChange.sample >= sampleCount) {
            break;
        }
        renderer.change(toneChange);
    }
    renderer.change({sampleCount, 0});
    std::vector<float> samples(static_cast<std::size_t>(sampleCount));
    renderer.render(samples);
    return samples;
}

std::int16_t pcm16(float sample) {
    // Clamping first keeps the result within -32767..32767, so the cast cannot overflow; 0.5
    // becomes 16383.5 and rounds to 16384.
    const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::lround(scaled));
}
