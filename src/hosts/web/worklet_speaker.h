// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/live_playback.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The live speaker in the page's audio worklet: the events the page posted, rendered
// block by block at the audio context's own rate, each change placed as LivePlayback
// places it for the window and the terminal. The worklet has no clock of the page's, so
// it is told what the page's clock read at each block.
class WorkletSpeaker {
public:
    // It keeps where it placed each tone, for takePlaced, only when keepsPlaced: a page left
    // open would otherwise keep them all.
    WorkletSpeaker(int sampleRateHz, bool keepsPlaced)
        : keepsPlaced_(keepsPlaced), playback_(sampleRateHz) {}

    void post(const SpeakerEvent& event) { events_.push_back(event); }
    // The next block of the stream, rendered when the page's clock read nowNs.
    void render(std::span<float> out, std::int64_t nowNs);

    // The tones placed since the last call, where they sound, for the page to report (its
    // tests compare them with the capture tool's); none unless it keeps them.
    std::vector<PlacedTone> takePlaced();
    const LiveTiming& timing() const { return playback_.timing(); }
    std::optional<std::int64_t> scheduleZeroSample() const {
        return playback_.scheduleZeroSample();
    }

private:
    bool keepsPlaced_;
    LivePlayback playback_;
    std::vector<SpeakerEvent> events_;
    std::vector<std::int16_t> pcm_;
    std::vector<PlacedTone> placed_;
};
