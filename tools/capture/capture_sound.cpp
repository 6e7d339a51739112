// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_sound.h"

#include "sound/sound_format.h"
#include "sound/speaker_renderer.h"
#include "sound/wav_file.h"

#include <stdexcept>
#include <string>

// Turns the run's speaker changes into a WAV file held in memory. Milliseconds become sample
// positions, by the same conversion for the changes and the end, then the speaker is rendered as
// floats and converted to 16-bit samples. The length is checked first, before sound of that length
// is rendered.
std::vector<std::uint8_t> runSoundWav(const std::vector<ToneChange>& tones, std::int64_t endMs) {
    const std::int64_t sampleCount = sampleAtMs(endMs);
    if (sampleCount > WAV_MAX_SAMPLES) {
        throw std::runtime_error("the run lasted " + std::to_string(endMs) +
                                 " ms; a WAV file holds at most " +
                                 std::to_string(WAV_MAX_SAMPLES / SAMPLES_PER_MS) + " ms");
    }
    std::vector<SampleToneChange> changes;
    changes.reserve(tones.size());
    for (const ToneChange& tone : tones) {
        changes.push_back({sampleAtMs(tone.atMs), tone.pitchHz});
    }
    const std::vector<float> sound = renderSpeaker(changes, sampleCount);
    std::vector<std::int16_t> pcm(sound.size());
    for (std::size_t n = 0; n < sound.size(); ++n) {
        pcm[n] = pcm16(sound[n]);
    }
    return wavFile(pcm);
}
