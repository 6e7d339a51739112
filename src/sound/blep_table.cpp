// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/blep_table.h"

#include <algorithm>

void BlepTable::stepAt(double offset, Row& values) const {
    // An edge that rounding put exactly on the sample before is offset 1: the last row.
    const double position = offset * BLEP_PHASES;
    const auto phase =
        static_cast<std::size_t>(std::min(static_cast<int>(position), BLEP_PHASES - 1));
    const auto weight = static_cast<float>(position - static_cast<double>(phase));
    const Row& before = rows_[phase];
    const Row& after = rows_[phase + 1];
    for (std::size_t j = 0; j < values.size(); ++j) {
        values[j] = before[j] + (after[j] - before[j]) * weight;
    }
}
