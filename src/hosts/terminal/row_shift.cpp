// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/row_shift.h"

#include <cstddef>
#include <cstdlib>

namespace {

bool sameCell(RowCells shown, int shownColumn, RowCells wanted, int wantedColumn) {
    const auto from = static_cast<std::size_t>(shownColumn - 1) * BYTES_PER_CELL;
    const auto to = static_cast<std::size_t>(wantedColumn - 1) * BYTES_PER_CELL;
    return shown[from] == wanted[to] && shown[from + 1] == wanted[to + 1];
}

// Where the shift leaves the cell of a column of its run, or nothing where it blanked it.
std::optional<int> shownColumnAfter(const RowShift& shift, int column) {
    const int source = column + shift.cells;
    if (source < shift.first || source > shift.last) {
        return std::nullopt;
    }
    return source;
}

// How many cells of the run differ after the shift, counting on only while fewer than
// `limit` do. The cells it blanked differ all; the others are the run's cells moved along.
int differingAfter(RowCells shown, RowCells wanted, const RowShift& shift, int limit) {
    const int blanked = std::abs(shift.cells);
    const int from = shift.cells > 0 ? shift.first : shift.first + blanked;
    const int to = shift.cells > 0 ? shift.last - blanked : shift.last;
    int count = blanked;
    for (int column = from; column <= to && count < limit; ++column) {
        count += !sameCell(shown, column + shift.cells, wanted, column);
    }
    return count;
}

} // namespace

StaleCells staleCells(RowCells shown, RowCells wanted, const std::optional<RowShift>& shift) {
    StaleCells stale{};
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        const bool inRun = shift && column >= shift->first && column <= shift->last;
        const std::optional<int> source = inRun ? shownColumnAfter(*shift, column) : column;
        stale[static_cast<std::size_t>(column - 1)] =
            !source || !sameCell(shown, *source, wanted, column);
    }
    return stale;
}

std::optional<RowShift> bestRowShift(RowCells shown, RowCells wanted, int cellsMax) {
    int first = 1;
    while (first <= SCREEN_COLUMNS && sameCell(shown, first, wanted, first)) {
        ++first;
    }
    int last = SCREEN_COLUMNS;
    while (last > first && sameCell(shown, last, wanted, last)) {
        --last;
    }
    if (first > last) {
        return std::nullopt;
    }
    std::optional<RowShift> best;
    int fewest = differingAfter(shown, wanted, {first, last, 0}, SCREEN_COLUMNS + 1);
    // A shift blanks as many cells as it moves, each one to write again, so none that
    // moves as many cells as differ now can leave fewer.
    for (int cells = 1; cells <= cellsMax && cells < last - first + 1 && cells < fewest; ++cells) {
        for (const int signedCells : {cells, -cells}) {
            const RowShift shift{first, last, signedCells};
            const int differing = differingAfter(shown, wanted, shift, fewest);
            if (differing < fewest) {
                fewest = differing;
                best = shift;
            }
        }
    }
    return best;
}
