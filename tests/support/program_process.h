// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// A built program run as a separate process, as a user starts it, without a shell between.
struct ProgramRun {
    int status = 0; // as waitpid gives it
    std::string output;
    std::string errors;

    bool exitedWith(int code) const;
    // The exit code, or -1 when a signal ended it.
    int exitCode() const;
};

// Runs in the child just before the program starts: limits, another user, descriptors,
// the environment.
using ChildSetup = std::function<void()>;

// Runs the program to its end, its standard input from /dev/null, its standard output and
// standard error read apart.
ProgramRun runProgram(const std::string& path, const std::vector<std::string>& arguments,
                      const ChildSetup& setup = {});

// Starts the program with its input and output going nowhere, for the caller to signal and
// wait for.
pid_t startProgram(const std::string& path, const std::vector<std::string>& arguments,
                   const ChildSetup& setup = {});
