// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>

// A band-limited unit step: the integral of a Kaiser-windowed sinc, tabulated at
// BLEP_PHASES fractional positions of the step between two samples. The square wave draws
// every edge with it, so that the harmonics above the cut-off are not folded back below it.
inline constexpr int BLEP_HALF_WIDTH = 24; // samples each side of the step that it touches
inline constexpr int BLEP_WIDTH = 2 * BLEP_HALF_WIDTH;
inline constexpr int BLEP_PHASES = 256;

class BlepTable {
public:
    BlepTable();

    // The step's value (0 long before it, 1 long after) at the BLEP_WIDTH samples
    // j = 0..BLEP_WIDTH-1 that lie at j - BLEP_HALF_WIDTH + offset samples from the step,
    // for a step offset samples (0 <= offset <= 1) before a sample.
    using Row = std::array<float, BLEP_WIDTH>;
    void stepAt(double offset, Row& values) const;

private:
    std::array<Row, BLEP_PHASES + 1> rows_{};
};

// Built once, on first use; read-only afterwards, so any thread may share it.
const BlepTable& blepTable();
