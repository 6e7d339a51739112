// SPDX-License-Identifier: GPL-2.0-or-later
// The table made from its design when first asked for, for a program that would rather
// compute it than carry it. A single integration step between two tabulated points takes
// about a millisecond and stays within 1.5e-6 of the built table (a twentieth of the
// 16-bit output's step).
#include "sound/blep_table.h"

namespace {

constexpr int INTEGRATION_SUBSTEPS = 1;

} // namespace

const BlepTable& blepTable() {
    static const BlepRows rows = designBlepRows(INTEGRATION_SUBSTEPS);
    static const BlepTable table(rows);
    return table;
}
