// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_files.h"
#include "sound/sound_format.h"
#include "sound/speaker_renderer.h"
#include "sound/wav_file.h"
#include "wav_output.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The sound streamed as the run goes is the sound rendered whole after it, to the sample:
// changes a block apart and at one time, a change at the last millisecond, and a run that
// ends in the middle of a tone.
TEST(WavOutput, StreamsTheSoundRenderedWholeAfterTheRun) {
    const fs::path path = fs::temp_directory_path() / ("wav-output-" + std::to_string(getpid()));
    const std::vector<ToneChange> tones = {{0, 0},     {3, 440},   {3, 880},   {90, 0},
                                           {90, 1000}, {91, 0},    {200, 123}, {1500, 7000},
                                           {1500, 45}, {2000, 300}};
    const std::int64_t endMs = 2000;
    {
        CaptureFiles files;
        WavOutput wav(files.open("--wav", path.string()), endMs);
        for (const ToneChange& tone : tones) {
            wav.onScreen(ScreenState{}, tone.atMs, tone.atMs + 1);
            wav.onTone(tone);
        }
        wav.finish(endMs);
        files.place();
    }
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> streamed((std::istreambuf_iterator<char>(file)), {});
    fs::remove(path);

    std::vector<SampleToneChange> changes;
    for (const ToneChange& tone : tones) {
        changes.push_back({sampleAtMs(tone.atMs), tone.pitchHz});
    }
    const std::vector<float> sound = renderSpeaker(changes, sampleAtMs(endMs));
    std::vector<std::int16_t> pcm;
    for (const float sample : sound) {
        pcm.push_back(pcm16(sample));
    }
    const auto header = wavHeader(static_cast<std::int64_t>(pcm.size()));
    std::vector<std::uint8_t> whole(header.begin(), header.end());
    appendWavSamples(pcm, whole);
    ASSERT_EQ(streamed.size(), whole.size());
    EXPECT_TRUE(streamed == whole);
}

} // namespace
