// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/changed_area.h"

#include "console/changed_cells.h"

#include <algorithm>

// Folds the changed runs into one bounding rectangle: the first run sets all four edges and later
// runs stretch it, while with no run the result stays empty.
std::optional<CellArea> changedArea(const ScreenState& before, const ScreenState& after) {
    std::optional<CellArea> area;
    forEachChangedRun(before, after, [&area](int row, int firstColumn, int lastColumn) {
        if (!area) {
            area = CellArea{firstColumn, row, lastColumn, row};
            return;
        }
        area->firstColumn = std::min(area->firstColumn, firstColumn);
        area->lastColumn = std::max(area->lastColumn, lastColumn);
        // Needs the runs from the top row down: firstRow stays the first run's and the latest row
        // wins uncompared.
        area->lastRow = row;
    });
    return area;
}
