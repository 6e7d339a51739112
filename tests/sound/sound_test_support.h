// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "measure/audio_analysis.h"
#include "sound/sound_format.h"
#include "sound/speaker_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

// How far from the ideal wave's edge the rendered one may cross zero.
inline constexpr double EDGE_TOLERANCE_SAMPLES = 0.1;

// A tone or silence (0) lasting durationMs, one after the other from the start.
struct TimedTone {
    std::uint16_t pitchHz;
    std::int64_t durationMs;
};

// The changes that play the tones one after the other from startMs, silence after them.
inline std::vector<SampleToneChange> changesOf(const std::vector<TimedTone>& tones,
                                               std::int64_t startMs = 0) {
    std::vector<SampleToneChange> changes;
    std::int64_t atMs = startMs;
    for (const TimedTone& tone : tones) {
        changes.push_back({sampleAtMs(atMs), tone.pitchHz});
        atMs += tone.durationMs;
    }
    changes.push_back({sampleAtMs(atMs), 0});
    return changes;
}

// Every edge of the ideal wave for the changes is found within EDGE_TOLERANCE_SAMPLES,
// and no other edge, except that an ideal edge within two samples of a change to silence
// may be lost in the step to silence.
inline void expectEdgesOfIdealWave(const std::vector<float>& sound,
                                   const std::vector<SampleToneChange>& changes) {
    const std::vector<Edge> found = findEdges(sound, HALF_LEVEL);
    const std::vector<Edge> ideal = idealEdges(changes, static_cast<std::int64_t>(sound.size()));
    const auto nearSilence = [&](double time) {
        return std::any_of(changes.begin(), changes.end(), [&](const SampleToneChange& change) {
            return change.pitchHz == 0 &&
                   std::abs(static_cast<double>(change.sample) - 0.5 - time) < 2.0;
        });
    };
    std::size_t next = 0;
    for (const Edge& edge : ideal) {
        if (next < found.size() &&
            std::abs(found[next].time - edge.time) <= EDGE_TOLERANCE_SAMPLES &&
            found[next].rising == edge.rising) {
            ++next;
            continue;
        }
        EXPECT_TRUE(nearSilence(edge.time))
            << "no edge found near the ideal one at sample " << edge.time
            << (edge.rising ? " (rising)" : " (falling)") << "; next found at "
            << (next < found.size() ? found[next].time : -1.0);
    }
    EXPECT_EQ(next, found.size()) << "an edge the ideal wave lacks at sample "
                                  << (next < found.size() ? found[next].time : -1.0);
}

// The first and one past the last sample in [from, to) that reach HALF_LEVEL.
struct SoundingSpan {
    std::int64_t first = -1;
    std::int64_t end = -1;
};

inline SoundingSpan soundingSpan(const std::vector<float>& sound, std::int64_t from,
                                 std::int64_t to) {
    SoundingSpan span;
    for (std::int64_t n = from; n < to; ++n) {
        if (std::abs(sound[static_cast<std::size_t>(n)]) >= HALF_LEVEL) {
            if (span.first < 0) {
                span.first = n;
            }
            span.end = n + 1;
        }
    }
    return span;
}

inline bool allZero(const std::vector<float>& sound, std::int64_t from, std::int64_t to) {
    return std::all_of(sound.begin() + from, sound.begin() + to,
                       [](float sample) { return sample == 0.0f; });
}
