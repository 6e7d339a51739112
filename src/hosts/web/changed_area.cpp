// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/changed_area.h"

#include <algorithm>

namespace {

void include(std::optional<CellArea>& area, int column, int row) {
    if (!area) {
        area = CellArea{column, row, column, row};
        return;
    }
    area->firstColumn = std::min(area->firstColumn, column);
    area->firstRow = std::min(area->firstRow, row);
    area->lastColumn = std::max(area->lastColumn, column);
    area->lastRow = std::max(area->lastRow, row);
}

} // namespace

std::optional<CellArea> changedArea(const ScreenState& before, const ScreenState& after) {
    std::optional<CellArea> area;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            if (before.characterAt(column, row) != after.characterAt(column, row) ||
                before.attributeAt(column, row) != after.attributeAt(column, row)) {
                include(area, column, row);
            }
        }
    }
    const bool cursorMoved = before.cursorHidden != after.cursorHidden ||
                             (!after.cursorHidden && (before.cursorColumn != after.cursorColumn ||
                                                      before.cursorRow != after.cursorRow));
    if (cursorMoved) {
        for (const ScreenState* screen : {&before, &after}) {
            if (!screen->cursorHidden) {
                include(area, screen->cursorColumn, screen->cursorRow);
            }
        }
    }
    return area;
}
