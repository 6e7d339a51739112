// SPDX-License-Identifier: GPL-2.0-or-later
// The table as tools/blep-table wrote it at build time.
#include "sound/blep_rows.h"
#include "sound/blep_table.h"

const BlepTable& blepTable() {
    static constexpr BlepTable table(BLEP_ROWS);
    return table;
}
