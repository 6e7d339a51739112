// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_shifts.h"

#include "hosts/terminal/row_shift.h"

#include <cstdint>
#include <string_view>

// The terminal database's header defines macros with common names: it stays in here.
#include <curses.h>
#include <term.h>

namespace {

bool capabilityIs(const char* name, std::string_view sequence) {
    const char* value = tigetstr(const_cast<char*>(name));
    // Absent is null and not a string capability is -1.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) {
        return false;
    }
    return value == sequence;
}

} // namespace

int terminfoShiftCells(const char* term) {
    int error = 0;
    // With a place for the error, a type the database lacks is reported, not printed.
    if (term == nullptr || setupterm(term, -1, &error) != OK) {
        return 0;
    }
    const bool deletes = capabilityIs("dch", "\x1b[%p1%dP");
    const bool inserts = capabilityIs("ich", "\x1b[%p1%d@");
    // A count of 1 is the sequences' default, so "CSI P" is the parametrized form's too.
    const bool deletesOne = deletes || capabilityIs("dch1", "\x1b[P");
    const bool insertsOne = inserts || capabilityIs("ich1", "\x1b[@");
    static_cast<void>(del_curterm(cur_term));
    if (deletes && inserts) {
        return ROW_SHIFT_CELLS_MAX;
    }
    return deletesOne && insertsOne ? 1 : 0;
}
