// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/blep_design.h"

#include "sound/kaiser_window.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Cut-off at 0.45 of the sample rate (21.6 kHz at 48 kHz): flat through the audible band,
// and with this width and window everything from 25.9 kHz up, whose fold-back would land
// below 22.1 kHz, is down by about 90 dB.
constexpr double CUTOFF_CYCLES_PER_SAMPLE = 0.45;
constexpr double KAISER_BETA = 9.0;

// The windowed sinc at tau samples from its centre.
double kernel(double tau) {
    const double x = tau / BLEP_HALF_WIDTH;
    if (x <= -1.0 || x >= 1.0) {
        return 0.0;
    }
    const double window = kaiserWindow(x, KAISER_BETA);
    const double sinc = tau == 0.0
                            ? 2.0 * CUTOFF_CYCLES_PER_SAMPLE
                            : std::sin(2.0 * std::numbers::pi * CUTOFF_CYCLES_PER_SAMPLE * tau) /
                                  (std::numbers::pi * tau);
    return sinc * window;
}

// The table's sizes as indices.
constexpr auto PHASES = static_cast<std::size_t>(BLEP_PHASES);
constexpr auto WIDTH = static_cast<std::size_t>(BLEP_WIDTH);

} // namespace

BlepRows designBlepRows(int integrationSubsteps) {
    // The step at tau = -HALF_WIDTH + i / PHASES, by the trapezoid rule, scaled to end at 1.
    constexpr std::size_t POINTS = WIDTH * PHASES + 1;
    std::vector<double> step(POINTS, 0.0);
    const double h = 1.0 / (BLEP_PHASES * integrationSubsteps);
    double sum = 0.0;
    double tau = -BLEP_HALF_WIDTH;
    double previous = kernel(tau);
    for (std::size_t point = 1; point < POINTS; ++point) {
        for (int sub = 0; sub < integrationSubsteps; ++sub) {
            tau += h;
            const double value = kernel(tau);
            sum += 0.5 * (previous + value) * h;
            previous = value;
        }
        step[point] = sum;
    }
    BlepRows rows{};
    for (std::size_t phase = 0; phase <= PHASES; ++phase) {
        for (std::size_t j = 0; j < WIDTH; ++j) {
            rows[phase][j] = static_cast<float>(step[j * PHASES + phase] / sum);
        }
    }
    return rows;
}
