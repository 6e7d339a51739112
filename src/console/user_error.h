// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <stdexcept>

// The base of every error a user can meet and put right: no terminal or display to show
// the intro on, a wrong command line, a file that cannot be read or written. what() is
// the one line the user reads, without the program's name, which the program's entry
// puts before it. The policy on errors is in docs/errors.md.
struct UserError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
