// SPDX-License-Identifier: GPL-2.0-or-later
#include "measure/pcm_stream.h"

#include "measure/audio_analysis.h"
#include "sound/sound_format.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// Turns a raw recording into 16-bit samples and finds where sounds begin in it.
std::vector<std::int16_t> readPcm16File(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    // The division rounds down, so an odd byte at the end is dropped.
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

std::vector<std::int64_t> soundOnsets(std::span<const std::int16_t> stream) {
    constexpr auto HALF_PCM = static_cast<int>(HALF_LEVEL * 32767);
    std::vector<std::int64_t> onsets;
    // Starting with a full millisecond of quiet lets a sound at sample 0 count as an onset.
    std::int64_t quiet = SAMPLES_PER_MS;
    for (std::size_t n = 0; n < stream.size(); ++n) {
        if (std::abs(stream[n]) < HALF_PCM) {
            ++quiet;
            continue;
        }
        if (quiet >= SAMPLES_PER_MS) {
            onsets.push_back(static_cast<std::int64_t>(n));
        }
        // Each loud sample restarts the count, so the short dips as a tone swings through zero do
        // not make new onsets.
        quiet = 0;
    }
    return onsets;
}
