// SPDX-License-Identifier: GPL-2.0-or-later
// Prints how much of a 7,589 Hz tone's energy lands on frequencies that are not its
// harmonics (the fold-back of harmonics above half the sample rate), for the band-limited
// square wave against a square wave that jumps from sample to sample.
#include "measure/audio_analysis.h"
#include "sound/sound_format.h"
#include "sound/speaker_renderer.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Compares how cleanly two square waves of the same pitch keep their energy on their harmonics.
// Both waves go through the same measurement: a stretch is cut from each once its start has been
// dropped, its power spectrum is taken, and each bin is counted as harmonic or aliased by its
// distance from the odd multiples of the pitch. The two sums become ratios in decibels, so a lower
// figure means less fold-back.
constexpr double PITCH_HZ = 7589.0;
constexpr std::size_t SPECTRUM_SAMPLES = 1 << 16;
constexpr std::size_t SETTLE_SAMPLES = 4800;
constexpr double AUDIBLE_HZ = 20'000.0;
constexpr double HARMONIC_HALF_WIDTH_BINS = SPECTRUM_LOBE_BINS;

struct AliasFigures {
    double belowNyquistDb;
    double audibleDb;
};

AliasFigures aliasedEnergy(const std::vector<float>& samples) {
    // The samples must hold at least 4800 + 65536 = 70336 values, or the iterators run past the
    // end.
    const std::vector<float> window(samples.begin() + SETTLE_SAMPLES,
                                    samples.begin() + SETTLE_SAMPLES + SPECTRUM_SAMPLES);
    const std::vector<double> power = powerSpectrum(window);
    const double binHz = static_cast<double>(SAMPLE_RATE_HZ) / SPECTRUM_SAMPLES;
    double harmonic = 0.0;
    double aliased = 0.0;
    double aliasedAudible = 0.0;
    for (std::size_t bin = 1; bin < power.size(); ++bin) {
        const double hz = static_cast<double>(bin) * binHz;
        // A square wave has only odd harmonics. At 20,000 Hz, 20000 / 7589 / 2 is 1.32, floored to
        // 1, which gives harmonic 3 at 22,767 Hz.
        const double nearestOdd = 2.0 * std::floor(hz / PITCH_HZ / 2.0) + 1.0;
        bool onHarmonic = false;
        for (const double k : {nearestOdd - 2.0, nearestOdd, nearestOdd + 2.0}) {
            if (k > 0 && std::abs(hz - k * PITCH_HZ) <= HARMONIC_HALF_WIDTH_BINS * binHz) {
                onHarmonic = true;
            }
        }
        if (static_cast<double>(bin) <= HARMONIC_HALF_WIDTH_BINS) {
            continue; // around 0 Hz: neither
        }
        if (onHarmonic) {
            harmonic += power[bin];
        } else {
            aliased += power[bin];
            if (hz <= AUDIBLE_HZ) {
                aliasedAudible += power[bin];
            }
        }
    }
    // These are ratios of power, hence 10 and not 20: aliased energy of a hundredth of the
    // harmonic energy gives -20 dB. Both figures divide by the same harmonic sum, which takes in
    // harmonics above 20 kHz too.
    return {10.0 * std::log10(aliased / harmonic), 10.0 * std::log10(aliasedAudible / harmonic)};
}

} // namespace

int main() {
    const std::size_t count = SETTLE_SAMPLES + SPECTRUM_SAMPLES;
    const std::vector<SampleToneChange> tone = {{0, static_cast<std::uint16_t>(PITCH_HZ)}};
    const std::vector<float> limited =
        renderSpeaker(tone, static_cast<std::int64_t>(count) + SquareWaveSynth::DELAY_SAMPLES);
    const std::vector<float> naive = naiveSquareWave(PITCH_HZ, count, SquareWaveSynth::LEVEL);
    const AliasFigures limitedFigures = aliasedEnergy(limited);
    const AliasFigures naiveFigures = aliasedEnergy(naive);
    std::printf("7589 Hz square wave, energy off its harmonics against energy on them\n");
    std::printf("                 below 24 kHz   below 20 kHz\n");
    std::printf("naive            %8.1f dB    %8.1f dB\n", naiveFigures.belowNyquistDb,
                naiveFigures.audibleDb);
    std::printf("band-limited     %8.1f dB    %8.1f dB\n", limitedFigures.belowNyquistDb,
                limitedFigures.audibleDb);
    return 0;
}
