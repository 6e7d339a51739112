// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/worklet_speaker.h"

#include <algorithm>
#include <iterator>
#include <utility>

void WorkletSpeaker::render(std::span<float> out, std::int64_t nowNs) {
    // The events go in from one origin to the next, so that each tone is placed, and
    // reported, from the origin it came after.
    auto groupStart = events_.begin();
    while (groupStart != events_.end()) {
        const auto groupEnd = std::find_if(std::next(groupStart), events_.end(), [](const auto& e) {
            return std::holds_alternative<ScheduleOrigin>(e);
        });
        const bool lastGroup = groupEnd == events_.end();
        pcm_.resize(lastGroup ? out.size() : 0);
        const auto from = static_cast<std::size_t>(groupStart - events_.begin());
        const auto count = static_cast<std::size_t>(groupEnd - groupStart);
        playback_.render(pcm_, nowNs, std::span(events_).subspan(from, count));
        if (const std::optional<std::int64_t> zero = playback_.scheduleZeroSample()) {
            for (auto event = groupStart; event != groupEnd; ++event) {
                if (const auto* tone = std::get_if<ToneChange>(&*event)) {
                    const std::int64_t sample = *zero + sampleAtMs(tone->atMs, sampleRateHz_);
                    placed_.push_back({*tone, sample});
                }
            }
        }
        groupStart = groupEnd;
    }
    if (events_.empty()) {
        pcm_.resize(out.size());
        playback_.render(pcm_, nowNs, {});
    }
    events_.clear();
    std::transform(pcm_.begin(), pcm_.end(), out.begin(),
                   [](std::int16_t sample) { return static_cast<float>(sample) / 32768.0f; });
}

std::vector<PlacedTone> WorkletSpeaker::takePlaced() {
    return std::exchange(placed_, {});
}
