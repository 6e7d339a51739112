// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Thrown by haltProgram and caught at the program's entry, so that the stack unwinds and
// a front end can put its host back as it found it before the process exits.
struct ProgramExit {
    int code;
};

// The exit code of a program that Ctrl-Break stopped.
inline constexpr int EXIT_CTRL_BREAK = 255;
