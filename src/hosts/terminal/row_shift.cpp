// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/row_shift.h"

#include <cstddef>

namespace {

std::size_t at(int column) {
    return static_cast<std::size_t>(column - 1);
}

int differingCells(const ShownRow& shown, const ShownRow& wanted, int first, int last) {
    int count = 0;
    for (int column = first; column <= last; ++column) {
        count += shown[at(column)] != wanted[at(column)];
    }
    return count;
}

} // namespace

ShownRow shownRow(const ScreenMemory& memory, int row) {
    ShownRow cells;
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        const std::size_t offset = cellOffset(column, row);
        cells[at(column)] = ShownCell{memory[offset], memory[offset + 1]};
    }
    return cells;
}

ShownRow shifted(const ShownRow& shown, const RowShift& shift) {
    ShownRow moved = shown;
    for (int column = shift.first; column <= shift.last; ++column) {
        const int source = column + shift.cells;
        const bool inRun = source >= shift.first && source <= shift.last;
        moved[at(column)] = inRun ? shown[at(source)] : std::nullopt;
    }
    return moved;
}

std::optional<RowShift> bestRowShift(const ShownRow& shown, const ShownRow& wanted, int cellsMax) {
    int first = 1;
    while (first <= SCREEN_COLUMNS && shown[at(first)] == wanted[at(first)]) {
        ++first;
    }
    int last = SCREEN_COLUMNS;
    while (last > first && shown[at(last)] == wanted[at(last)]) {
        --last;
    }
    if (first > last) {
        return std::nullopt;
    }
    std::optional<RowShift> best;
    int fewest = differingCells(shown, wanted, first, last);
    for (int cells = 1; cells <= cellsMax && cells < last - first + 1; ++cells) {
        for (const int signedCells : {cells, -cells}) {
            const RowShift shift{first, last, signedCells};
            const int differing = differingCells(shifted(shown, shift), wanted, first, last);
            if (differing < fewest) {
                fewest = differing;
                best = shift;
            }
        }
    }
    return best;
}
