// SPDX-License-Identifier: GPL-2.0-or-later
#include "measure/audio_analysis.h"

#include "sound/kaiser_window.h"
#include "sound/sound_format.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace {

// Side lobes far below anything measured (about -190 dB); the main lobe reaches
// SPECTRUM_LOBE_BINS from its centre.
constexpr double SPECTRUM_KAISER_BETA = 24.0;

// Where the cubic through the four samples around a zero crossing passes zero, in
// samples after the second of them (0 <= result <= 1), by bisection.
double zeroBetween(float before, float a, float b, float after) {
    const auto at = [&](double t) {
        // Lagrange cubic through (-1, before), (0, a), (1, b), (2, after).
        return -before * t * (t - 1) * (t - 2) / 6 + a * (t + 1) * (t - 1) * (t - 2) / 2 -
               b * (t + 1) * t * (t - 2) / 2 + after * (t + 1) * t * (t - 1) / 6;
    };
    // The cubic equals a at 0 and b at 1, so with a and b on opposite sides of zero the bracket
    // holds a crossing. Each step keeps the half whose ends still differ in sign, and 50 halvings
    // leave a width of about 1e-15 samples.
    double low = 0.0;
    double high = 1.0;
    const bool risingHere = a < b;
    for (int i = 0; i < 50; ++i) {
        const double middle = 0.5 * (low + high);
        if ((at(middle) < 0) == risingHere) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return 0.5 * (low + high);
}

// An in-place forward transform without scaling. The size must be a power of two, which
// powerSpectrum checks before it calls.
void fft(std::vector<std::complex<double>>& values) {
    const std::size_t n = values.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        // j is i with its bits in reverse order, kept up by adding one at the top bit and carrying
        // downwards: for n = 8 it runs 4, 2, 6, 1 and so on. Swapping only when i < j keeps a pair
        // from being swapped back.
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(values[i], values[j]);
        }
    }
    // Joins neighbouring transforms of half the length into one, from pairs up to the whole. turn
    // steps round the unit circle by one bin's angle at a time.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> unit(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> turn(1.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> even = values[start + k];
                const std::complex<double> odd = values[start + k + length / 2] * turn;
                values[start + k] = even + odd;
                values[start + k + length / 2] = even - odd;
                turn *= unit;
            }
        }
    }
}

} // namespace

// An edge counts only when the signal goes from one threshold to the opposite one, so ripple
// around zero adds none. Reaching a side for the first time gives no edge, as there is nothing to
// cross from.
std::vector<Edge> findEdges(std::span<const float> samples, float threshold) {
    std::vector<Edge> edges;
    int side = 0; // +1 above the threshold, -1 below it, 0 not yet either
    std::size_t lastOnSide = 0;
    const auto sampleAt = [&](std::size_t index) {
        return samples[std::min(index, samples.size() - 1)];
    };
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const int here = samples[n] >= threshold ? 1 : samples[n] <= -threshold ? -1 : 0;
        if (here == 0) {
            continue;
        }
        if (side != 0 && here != side) {
            // The last change of sign between the two sides.
            std::size_t crossing = n;
            // Walks back from the sample that reached the new side while the one before it has the
            // new sign. With a threshold of 0.5 and samples 0.8, 0.1, -0.2, -0.7 it goes from 3 to
            // 2, so the crossing is sought between samples 1 and 2.
            while (crossing > lastOnSide + 1 && (samples[crossing - 1] > 0) == (here > 0)) {
                --crossing;
            }
            const std::size_t a = crossing - 1;
            // The cubic needs a neighbour on either side; at the ends of the recording the
            // outermost sample is used twice.
            const float before = a > 0 ? samples[a - 1] : samples[a];
            const double offset = zeroBetween(before, samples[a], samples[a + 1], sampleAt(a + 2));
            edges.push_back({static_cast<double>(a) + offset, here > 0});
        }
        side = here;
        lastOnSide = n;
    }
    return edges;
}

// Expects the changes in order of time. A pitch of 0 is silence and has no edges.
std::vector<Edge> idealEdges(std::span<const SampleToneChange> changes, std::int64_t endSample) {
    std::vector<Edge> edges;
    double phase = 0.0; // cycles since the tone began
    double pitchHz = 0.0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A tone begins halfway between its first sample and the one before, and ends in the same
        // way where the next begins.
        const double start = static_cast<double>(changes[i].sample) - 0.5;
        const double end = i + 1 < changes.size() ? static_cast<double>(changes[i + 1].sample) - 0.5
                                                  : static_cast<double>(endSample) - 0.5;
        if (changes[i].pitchHz == 0) {
            pitchHz = 0.0;
            continue;
        }
        // The phase starts afresh only after silence. From one pitch straight to another it
        // carries on, so the wave has no jump there.
        if (pitchHz == 0.0) {
            phase = 0.0;
        }
        pitchHz = changes[i].pitchHz;
        const double cyclesPerSample = pitchHz / SAMPLE_RATE_HZ;
        // Edges fall where the phase passes a whole number of half cycles.
        for (auto half = static_cast<std::int64_t>(std::floor(2.0 * phase)) + 1;; ++half) {
            // At 0.01 cycles a sample and phase 0, the first edge falls 50 samples after the start
            // and goes down, and the next comes at 100 and goes up. The onset itself is not
            // listed.
            const double time = start + (0.5 * static_cast<double>(half) - phase) / cyclesPerSample;
            if (time > end) {
                break;
            }
            edges.push_back({time, half % 2 == 0});
        }
        phase += (end - start) * cyclesPerSample;
    }
    return edges;
}

// Counts half cycles from the first to the last edge strictly inside the interval: five edges over
// 200 samples are two cycles, or SAMPLE_RATE_HZ / 100. Fewer than two edges span nothing and give
// 0.
double pitchBetween(const std::vector<Edge>& edges, double fromTime, double toTime) {
    const auto first = std::find_if(edges.begin(), edges.end(),
                                    [&](const Edge& edge) { return edge.time > fromTime; });
    auto last = first;
    std::size_t count = 0;
    for (auto edge = first; edge != edges.end() && edge->time < toTime; ++edge) {
        last = edge;
        ++count;
    }
    if (count < 2) {
        return 0.0;
    }
    return 0.5 * static_cast<double>(count - 1) * SAMPLE_RATE_HZ / (last->time - first->time);
}

// Full scale is 1.0, so a peak of 0.5 gives about -6 dB. Silence or an empty span gives minus
// infinity.
double peakDbfs(std::span<const float> samples) {
    float peak = 0.0f;
    for (const float sample : samples) {
        peak = std::max(peak, std::abs(sample));
    }
    return 20.0 * std::log10(peak);
}

std::vector<float> naiveSquareWave(double pitchHz, std::size_t count, float level) {
    std::vector<float> samples(count);
    for (std::size_t n = 0; n < count; ++n) {
        // Worked out from n each time rather than summed, so rounding errors do not pile up. The
        // edges fall on whole samples, with no smoothing.
        const double phase = std::fmod(static_cast<double>(n) * pitchHz / SAMPLE_RATE_HZ, 1.0);
        samples[n] = phase < 0.5 ? level : -level;
    }
    return samples;
}

std::vector<double> powerSpectrum(std::span<const float> samples) {
    const std::size_t n = samples.size();
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 12 & 11 is 8.
    // Refusing n < 2 also keeps the division by n - 1 below from being by zero.
    if (n < 2 || (n & (n - 1)) != 0) {
        throw std::invalid_argument("powerSpectrum needs a power of two of samples");
    }
    std::vector<std::complex<double>> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
        values[i] = samples[i] * kaiserWindow(x, SPECTRUM_KAISER_BETA);
    }
    fft(values);
    // The input is real, so the bins above n / 2 mirror those below and are dropped. Bin k stands
    // for k * SAMPLE_RATE_HZ / n; the powers are not scaled for the length or the window.
    std::vector<double> power(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        power[k] = std::norm(values[k]);
    }
    return power;
}
