// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/live_playback.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::size_t CHUNK_SAMPLES = 256;
constexpr std::int64_t NS_PER_MS = 1'000'000;

} // namespace

LivePlayback::LivePlayback(int sampleRateHz)
    : sampleRateHz_(sampleRateHz), nsPerSample_(1e9 / sampleRateHz),
      latencySamples_(sampleAtMs(LATENCY_MS, sampleRateHz)),
      driftWindowSamples_(sampleAtMs(DRIFT_WINDOW_MS, sampleRateHz)), renderer_(sampleRateHz) {}

void LivePlayback::render(std::span<std::int16_t> out, std::int64_t nowNs,
                          std::span<const SpeakerEvent> arrived) {
    const std::int64_t blockSample = renderer_.nextSample();
    measureClock(nowNs, blockSample);
    placed_.clear();
    for (const SpeakerEvent& event : arrived) {
        if (const auto* origin = std::get_if<ScheduleOrigin>(&event)) {
            // The host starts its schedule or moves it after a stall: a fresh look at the
            // stream's clock then, to be taken up at the next change.
            originNs_ = origin->steadyNs;
            originMoved_ = true;
            setReference(nowNs, blockSample);
        } else if (const auto* tone = std::get_if<ToneChange>(&event)) {
            schedule(*tone);
        } else if (!stopped_) {
            stop(std::get<SoundStop>(event));
        }
    }
    std::array<float, CHUNK_SAMPLES> chunk{};
    while (!out.empty()) {
        const std::size_t count = std::min(out.size(), chunk.size());
        renderer_.render(std::span(chunk).first(count));
        std::transform(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count),
                       out.begin(), pcm16);
        out = out.subspan(count);
    }
}

std::optional<std::int64_t> LivePlayback::scheduleZeroSample() const {
    if (!referenceNs_ || !originNs_) {
        return std::nullopt;
    }
    return clockSample(*originNs_) + owedSamples_;
}

std::int64_t LivePlayback::clockSample(std::int64_t steadyNs) const {
    const auto sinceReference =
        std::llround(static_cast<double>(steadyNs - *referenceNs_) / nsPerSample_);
    return referenceSample_ + sinceReference + latencySamples_;
}

// Compares when this block is rendered with when the reference foretold it. A window
// whose every block came later than the latency means the stream stood still (the process
// or the device stalled) and stayed behind: that is taken out at once. A single late block
// is not enough, as a stream that stood still may then catch up in a burst, as a
// browser's does. Smaller drift counts only when a run of windows shows it, and is then
// taken out as the latest window shows it.
void LivePlayback::measureClock(std::int64_t nowNs, std::int64_t blockSample) {
    if (!referenceNs_) {
        setReference(nowNs, blockSample);
        return;
    }
    const auto foretoldNs =
        *referenceNs_ +
        std::llround(static_cast<double>(blockSample - referenceSample_) * nsPerSample_);
    const std::int64_t lateNs = nowNs - foretoldNs;
    windowEarliestNs_ = std::min(windowEarliestNs_, lateNs);
    if (blockSample - windowStartSample_ < driftWindowSamples_) {
        return;
    }
    std::shift_left(windowsEarliestNs_.begin(), windowsEarliestNs_.end(), 1);
    windowsEarliestNs_.back() = windowEarliestNs_;
    windowsSeen_ = std::min(windowsSeen_ + 1, DRIFT_WINDOWS);
    windowStartSample_ = blockSample;
    windowEarliestNs_ = std::numeric_limits<std::int64_t>::max();
    const auto beyond = [this](auto outside) {
        return windowsSeen_ == DRIFT_WINDOWS &&
               std::all_of(windowsEarliestNs_.begin(), windowsEarliestNs_.end(), outside);
    };
    const auto latencyNs =
        static_cast<std::int64_t>(static_cast<double>(latencySamples_) * nsPerSample_);
    if (windowsEarliestNs_.back() > latencyNs ||
        beyond([](std::int64_t ns) { return ns > DRIFT_TOLERANCE_NS; }) ||
        beyond([](std::int64_t ns) { return ns < -DRIFT_TOLERANCE_NS; })) {
        const std::int64_t before = clockSample(nowNs);
        *referenceNs_ += windowsEarliestNs_.back();
        owedSamples_ += before - clockSample(nowNs);
        windowsSeen_ = 0;
        ++timing_.realignments;
    }
}

void LivePlayback::setReference(std::int64_t nowNs, std::int64_t blockSample) {
    const std::optional<std::int64_t> before =
        referenceNs_ ? std::optional(clockSample(nowNs)) : std::nullopt;
    referenceNs_ = nowNs;
    referenceSample_ = blockSample;
    if (before) {
        owedSamples_ += *before - clockSample(nowNs);
    }
    windowStartSample_ = blockSample;
    windowEarliestNs_ = std::numeric_limits<std::int64_t>::max();
    windowsSeen_ = 0;
}

void LivePlayback::stop(const SoundStop& soundStop) {
    if (const std::optional<std::int64_t> zero = scheduleZeroSample()) {
        const auto sinceOrigin =
            std::llround(static_cast<double>(soundStop.steadyNs - *originNs_) / nsPerSample_);
        renderer_.dropChangesAfter(*zero + sinceOrigin);
    }
    renderer_.change({renderer_.firstOpenSample(), 0});
    stopped_ = true;
}

void LivePlayback::schedule(const ToneChange& tone) {
    if (!originNs_ || stopped_) {
        return;
    }
    std::int64_t sample = placeChange(tone.atMs);
    const std::int64_t leadSamples = sample - renderer_.firstOpenSample();
    timing_.leastLeadSamples = std::min(timing_.leastLeadSamples, leadSamples);
    if (leadSamples < 0) {
        // The sound after it moves as far, so that this tone keeps its length.
        ++timing_.lateChanges;
        sample = renderer_.firstOpenSample();
        owedSamples_ -= leadSamples;
    }
    renderer_.change({sample, tone.pitchHz});
    placed_.push_back({tone, *originNs_ + tone.atMs * NS_PER_MS, sample});
    lastSample_ = sample;
    lastOriginNs_ = *originNs_;
    lastAtMs_ = tone.atMs;
    lastWasSilence_ = tone.pitchHz == 0;
    originMoved_ = false;
}

// Where a change at schedule time atMs goes: where the sound stands, or where the clock
// puts it if the move owed may be made here (see the class's comment).
std::int64_t LivePlayback::placeChange(std::int64_t atMs) {
    const auto clockSampleOf = [this](std::int64_t originNs, std::int64_t ms) {
        return clockSample(originNs) + sampleAtMs(ms, sampleRateHz_);
    };
    const std::int64_t wanted = clockSampleOf(*originNs_, atMs);
    std::int64_t sample = wanted + owedSamples_;
    if (!lastSample_) {
        sample = wanted;
    } else {
        const std::int64_t spacing = wanted - clockSampleOf(lastOriginNs_, lastAtMs_);
        const bool lastSounding = *lastSample_ < renderer_.firstOpenSample();
        // A move longer than the latency is a stall's: after the new origin that the host
        // made for it, the tone still sounding was cut off by the stall anyway. A silence
        // of no length is none: a move there would open a gap in the sound.
        const bool stalled =
            originMoved_ && lastSounding && std::abs(owedSamples_) > latencySamples_;
        if (owedSamples_ != 0 && ((lastWasSilence_ && spacing > 0) || stalled)) {
            sample = std::max(wanted, *lastSample_ + 1);
        }
        if (sample <= *lastSample_) {
            sample = *lastSample_ + std::max<std::int64_t>(spacing, 0);
        }
    }
    owedSamples_ = sample - wanted;
    return sample;
}
