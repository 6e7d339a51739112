// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/load_plan.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The load generator's command line.
struct LoadOptions {
    LoadPlan plan;
    std::string serverProgram;                // started by the generator, unless attached
    std::vector<std::string> serverArguments; // after "--", besides its telnet port
    std::string attach;                       // HOST:PORT of a server already running
    std::string attachSsh;                    // and of its SSH listener, for SSH viewers
    pid_t serverPid = 0;                      // its process, for what it costs; 0: not known
};

inline constexpr int EXIT_NOT_SERVED = 1; // viewers not served, or the sample not exact
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_NO_SERVER = 3; // the server did not start or cannot be reached

// Nothing when the command line is wrong; the message says why.
std::optional<LoadOptions> parseLoadOptions(int argc, char** argv, std::string& message);
