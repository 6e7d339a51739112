// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/row_shift.h"
#include "hosts/terminal/terminal_shifts.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The system's terminal database, with a type of the tests' own searched first.
TEST(TerminalShifts, FromTheTerminalDatabasesDeleteAndInsertCharacter) {
    ASSERT_EQ(setenv("TERMINFO", TEST_TERMINFO_DIR, 1), 0);
    const struct {
        const char* term;
        int shiftCellsMax;
    } cases[] = {
        {"xterm-256color", ROW_SHIFT_CELLS_MAX}, // dch and ich, no ich1
        {"linux", ROW_SHIFT_CELLS_MAX},
        {"one-cell-shifts", 1}, // dch1 and ich1 only
        {"pcansi", 0},          // deletes, cannot insert
        {"vt100", 0},
        {"no-such-terminal-type", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminfoShiftCells(c.term), c.shiftCellsMax) << c.term;
    }
    unsetenv("TERMINFO");
}

} // namespace
