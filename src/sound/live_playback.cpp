// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/live_playback.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::size_t CHUNK_SAMPLES = 256;

} // namespace

LivePlayback::LivePlayback(int sampleRateHz)
    : sampleRateHz_(sampleRateHz), nsPerSample_(1e9 / sampleRateHz),
      latencySamples_(sampleAtMs(LATENCY_MS, sampleRateHz)),
      driftWindowSamples_(sampleAtMs(DRIFT_WINDOW_MS, sampleRateHz)), renderer_(sampleRateHz) {}

void LivePlayback::render(std::span<std::int16_t> out, std::int64_t nowNs,
                          std::span<const SpeakerEvent> arrived) {
    const std::int64_t blockSample = renderer_.nextSample();
    measureClock(nowNs, blockSample);
    for (const SpeakerEvent& event : arrived) {
        if (const auto* origin = std::get_if<ScheduleOrigin>(&event)) {
            // The host starts its schedule or moves it after a stall: a fresh look at the
            // stream's clock then costs nothing.
            originNs_ = origin->steadyNs;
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
    const auto sinceReference =
        std::llround(static_cast<double>(*originNs_ - *referenceNs_) / nsPerSample_);
    return referenceSample_ + sinceReference + latencySamples_;
}

// Compares when this block is rendered with when the reference foretold it. A block
// later than the latency means the stream stood still (the process or the device
// stalled): the reference is taken afresh at once. Smaller drift counts only when a run of
// windows shows it, and is then taken out as the latest window shows it.
void LivePlayback::measureClock(std::int64_t nowNs, std::int64_t blockSample) {
    if (!referenceNs_) {
        setReference(nowNs, blockSample);
        return;
    }
    const auto foretoldNs =
        *referenceNs_ +
        std::llround(static_cast<double>(blockSample - referenceSample_) * nsPerSample_);
    const std::int64_t lateNs = nowNs - foretoldNs;
    if (lateNs > static_cast<std::int64_t>(static_cast<double>(latencySamples_) * nsPerSample_)) {
        setReference(nowNs, blockSample);
        ++timing_.realignments;
        return;
    }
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
    if (beyond([](std::int64_t ns) { return ns > DRIFT_TOLERANCE_NS; }) ||
        beyond([](std::int64_t ns) { return ns < -DRIFT_TOLERANCE_NS; })) {
        *referenceNs_ += windowsEarliestNs_.back();
        windowsSeen_ = 0;
        ++timing_.realignments;
    }
}

void LivePlayback::setReference(std::int64_t nowNs, std::int64_t blockSample) {
    referenceNs_ = nowNs;
    referenceSample_ = blockSample;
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
    const std::optional<std::int64_t> zero = scheduleZeroSample();
    if (!zero || stopped_) {
        return;
    }
    const std::int64_t sample = *zero + sampleAtMs(tone.atMs, sampleRateHz_);
    const std::int64_t leadSamples = sample - renderer_.firstOpenSample();
    timing_.leastLeadSamples = std::min(timing_.leastLeadSamples, leadSamples);
    if (leadSamples < 0) {
        ++timing_.lateChanges;
    }
    renderer_.change({sample, tone.pitchHz});
}
