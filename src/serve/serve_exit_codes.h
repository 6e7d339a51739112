// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <string_view>

// The server's exit codes; --help and the manual page list them.
inline constexpr int EXIT_SERVED = 0;       // stopped by SIGTERM or SIGINT once every show ended
inline constexpr int EXIT_CANNOT_SERVE = 1; // a port, the state folder or the user failed
inline constexpr int EXIT_SERVE_USAGE = 2;  // the command line is wrong, or standard output failed

struct ServeExitCode {
    int code;
    std::string_view meaning;
};

inline constexpr std::array SERVE_EXIT_CODES{
    ServeExitCode{EXIT_SERVED, "stopped by SIGTERM or SIGINT, every show ended"},
    ServeExitCode{EXIT_CANNOT_SERVE,
                  "a port could not be listened on, or the state folder or --user failed"},
    ServeExitCode{EXIT_SERVE_USAGE, "the command line is wrong, or standard output failed"},
};
