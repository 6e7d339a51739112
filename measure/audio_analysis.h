// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/speaker_renderer.h"

#include <cstdint>
#include <span>
#include <vector>

// Measurements of the speaker's sound, for the tests and the benchmarks. Times are in
// samples from the first sample; a sample n stands at time n.

// Half the wave's level: edges are found where the wave crosses between -HALF and +HALF,
// and a sample is sounding when it reaches HALF either way.
inline constexpr float HALF_LEVEL = SquareWaveSynth::LEVEL / 2;

// A crossing of the square wave from one level to the other.
struct Edge {
    double time;
    bool rising;
};

// Every crossing from below -threshold to above +threshold or back, timed where the
// wave passes zero (between the two samples around it, by a cubic through four).
std::vector<Edge> findEdges(std::span<const float> samples, float threshold);

// The edges an ideal square wave makes for these changes up to endSample: each change
// at sample p takes effect half a sample before it; a tone started from silence starts at
// the beginning of its high half, and a change of pitch keeps the phase. Worked out
// segment by segment from the changes' times, apart from the synthesiser's own stepping.
std::vector<Edge> idealEdges(std::span<const SampleToneChange> changes, std::int64_t endSample);

// The pitch between two times from the edges inside it: half a cycle from one to the
// next. Zero when fewer than two edges lie inside.
double pitchBetween(const std::vector<Edge>& edges, double fromTime, double toTime);

double peakDbfs(std::span<const float> samples);

// A square wave of pitchHz that jumps between +level and -level with no band limit.
std::vector<float> naiveSquareWave(double pitchHz, std::size_t count, float level);

// The power in each frequency bin (bin k at k * sample rate / size) of the samples under
// a Kaiser window whose leakage stays below -180 dB from SPECTRUM_LOBE_BINS bins away
// from a pure tone on; the size must be a power of two. Bins 0..size/2.
inline constexpr double SPECTRUM_LOBE_BINS = 12.0;
std::vector<double> powerSpectrum(std::span<const float> samples);
