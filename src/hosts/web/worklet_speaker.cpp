// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/worklet_speaker.h"

#include <algorithm>
#include <utility>

// Turns posted speaker events into float samples. Each render hands over the events gathered since
// the last block and clears them, so none plays twice; placed tones pile up until takePlaced
// empties the list.
void WorkletSpeaker::render(std::span<float> out, std::int64_t nowNs) {
    pcm_.resize(out.size());
    playback_.render(pcm_, nowNs, events_);
    events_.clear();
    if (keepsPlaced_) {
        const std::span<const PlacedTone> placed = playback_.placed();
        placed_.insert(placed_.end(), placed.begin(), placed.end());
    }
    // Scales 16-bit samples to -1.0 up to just under 1.0: 16384 becomes 0.5.
    std::transform(pcm_.begin(), pcm_.end(), out.begin(),
                   [](std::int16_t sample) { return static_cast<float>(sample) / 32768.0f; });
}

std::vector<PlacedTone> WorkletSpeaker::takePlaced() {
    return std::exchange(placed_, {});
}
