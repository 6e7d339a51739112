// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/program_exit.h"

#include <array>
#include <string_view>

// The intro's exit codes; --help and the manual page list them.
inline constexpr int EXIT_KEY = 0;          // a key ended the intro
inline constexpr int EXIT_NO_FRONT_END = 1; // nothing to show it on, or not the one asked for
// The command line or INTRO_FRONTEND is wrong, or standard output cannot be written.
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_DISPLAY_CLOSED = 3; // the window's display went away under it

struct ExitCodeNote {
    int code;
    std::string_view meaning;
};

inline constexpr std::array<ExitCodeNote, 5> EXIT_CODES{{
    {EXIT_KEY, "a key ended the intro"},
    {EXIT_NO_FRONT_END, "there is no front end to show it on (or not the one asked for)"},
    {EXIT_USAGE, "the command line or INTRO_FRONTEND is wrong, or standard output failed"},
    {EXIT_DISPLAY_CLOSED, "the window's display closed under it"},
    {EXIT_CTRL_BREAK, "Ctrl-Break (Ctrl-C) ended it, or the window was closed"},
}};
static_assert(EXIT_CODES.size() == 5);
