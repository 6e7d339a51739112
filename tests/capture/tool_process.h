// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// intro-capture as a separate process, as a user starts it, without a shell between.
struct ToolRun {
    int status = 0; // as waitpid gives it
    std::string output;
    std::string errors;

    bool exitedWith(int code) const;
};

// Runs in the child just before the tool starts: limits, another user, descriptors.
using ChildSetup = std::function<void()>;

// Runs the tool to its end, its standard output and standard error read apart.
ToolRun runTool(const std::vector<std::string>& arguments, const ChildSetup& setup = {});

// Starts the tool with its output going nowhere, for the caller to signal and wait for.
pid_t startTool(const std::vector<std::string>& arguments, const ChildSetup& setup = {});
