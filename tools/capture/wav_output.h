// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "capture_output.h"
#include "output_file.h"
#include "sound/speaker_renderer.h"

#include <vector>

// The run's sound from its start to its end as a WAV file (48 kHz mono 16-bit), rendered
// from its speaker changes as the run goes, a block at a time.
class WavOutput final : public CaptureOutput {
public:
    // The run lasts at least earliestEndMs: throws OutputError at once when a WAV file
    // cannot hold that long.
    WavOutput(OutputFile& file, std::int64_t earliestEndMs);

    // Throws OutputError as soon as the run outlasts what a WAV file holds.
    void onScreen(const ScreenState& screen, std::int64_t fromMs, std::int64_t untilMs) override;
    void onTone(const ToneChange& tone) override;
    void finish(std::int64_t endMs) override;

    // The longest run a WAV file holds.
    static std::int64_t longestMs();

private:
    void checkLength(std::int64_t reachedMs) const;
    void renderUntil(std::int64_t sample);

    OutputFile& file_;
    SpeakerRenderer renderer_;
    std::vector<float> block_;
    std::vector<std::int16_t> pcm_;
    std::vector<std::uint8_t> bytes_;
};
