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

bool sameCursor(std::optional<CursorCell> a, std::optional<CursorCell> b) {
    return a.has_value() == b.has_value() && (!a || (a->column == b->column && a->row == b->row));
}

} // namespace

std::optional<CellArea> changedArea(const ScreenMemory& before,
                                    std::optional<CursorCell> cursorBefore,
                                    const ScreenMemory& after,
                                    std::optional<CursorCell> cursorAfter) {
    std::optional<CellArea> area;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            const std::size_t offset = cellOffset(column, row);
            if (before[offset] != after[offset] || before[offset + 1] != after[offset + 1]) {
                include(area, column, row);
            }
        }
    }
    if (!sameCursor(cursorBefore, cursorAfter)) {
        for (const std::optional<CursorCell>& cursor : {cursorBefore, cursorAfter}) {
            if (cursor) {
                include(area, cursor->column, cursor->row);
            }
        }
    }
    return area;
}
