// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/blep_design.h"

// A band-limited unit step, tabulated at BLEP_PHASES fractional positions of the step
// between two samples. The square wave draws every edge with it, so that the harmonics above
// the cut-off are not folded back below it.
class BlepTable {
public:
    explicit constexpr BlepTable(const BlepRows& rows) : rows_(rows) {}

    // The step's value (0 long before it, 1 long after) at the BLEP_WIDTH samples
    // j = 0..BLEP_WIDTH-1 that lie at j - BLEP_HALF_WIDTH + offset samples from the step,
    // for a step offset samples (0 <= offset <= 1) before a sample.
    using Row = BlepRow;
    void stepAt(double offset, Row& values) const;

private:
    const BlepRows& rows_;
};

// The program's table: made at build time (blep_table_built.cpp) or, where the program
// should stay small, when it is first asked for (blep_table_designed.cpp). Read-only, so
// any thread may share it.
const BlepTable& blepTable();
