// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_output.h"

#include "sound/sound_format.h"
#include "sound/wav_file.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t BLOCK_SAMPLES = 4096;

} // namespace

std::int64_t WavOutput::longestMs() {
    return WAV_MAX_SAMPLES / SAMPLES_PER_MS;
}

WavOutput::WavOutput(OutputFile& file, std::int64_t earliestEndMs)
    : file_(file), block_(BLOCK_SAMPLES), pcm_(BLOCK_SAMPLES) {
    checkLength(earliestEndMs);
    // The sizes are known at the end, and the header written again then.
    file_.write(wavHeader(0));
}

void WavOutput::checkLength(std::int64_t reachedMs) const {
    if (sampleAtMs(reachedMs) > WAV_MAX_SAMPLES) {
        throw OutputError(file_.path(), "the run lasts " + std::to_string(reachedMs) +
                                            " ms or more; a WAV file holds at most " +
                                            std::to_string(longestMs()) + " ms");
    }
}

void WavOutput::onScreen(const ScreenState&, std::int64_t, std::int64_t untilMs) {
    // The last screen stands until just after the end: untilMs - 1 has been reached.
    checkLength(untilMs - 1);
}

void WavOutput::onTone(const ToneChange& tone) {
    checkLength(tone.atMs);
    const std::int64_t sample = sampleAtMs(tone.atMs);
    // Every change from here on is at this sample or later: the samples they can still
    // reach stay open.
    renderUntil(sample - SquareWaveSynth::DELAY_SAMPLES);
    renderer_.change({sample, tone.pitchHz});
}

void WavOutput::renderUntil(std::int64_t sample) {
    while (renderer_.nextSample() < sample) {
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(sample - renderer_.nextSample(), BLOCK_SAMPLES));
        const std::span<float> sound(block_.data(), count);
        renderer_.render(sound);
        std::transform(sound.begin(), sound.end(), pcm_.begin(), pcm16);
        bytes_.clear();
        appendWavSamples(std::span(pcm_.data(), count), bytes_);
        file_.write(bytes_);
    }
}

void WavOutput::finish(std::int64_t endMs) {
    checkLength(endMs);
    const std::int64_t sampleCount = sampleAtMs(endMs);
    renderer_.change({sampleCount, 0});
    renderUntil(sampleCount);
    file_.seek(0);
    file_.write(wavHeader(sampleCount));
}
