// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_colors.h"

// The terminal database's header defines macros with common names: it stays in here.
#include <curses.h>
#include <term.h>

std::optional<int> terminfoColors(const char* term) {
    int error = 0;
    // With a place for the error, a type the database lacks is reported, not printed.
    if (setupterm(term, -1, &error) != OK) {
        return std::nullopt;
    }
    const int colors = tigetnum(const_cast<char*>("colors"));
    static_cast<void>(del_curterm(cur_term));
    return colors;
}
