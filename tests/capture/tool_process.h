// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "support/program_process.h"

// intro-capture as a separate process, as a user starts it.
using ToolRun = ProgramRun;

inline ToolRun runTool(const std::vector<std::string>& arguments, const ChildSetup& setup = {}) {
    return runProgram(INTRO_CAPTURE_PATH, arguments, setup);
}

inline pid_t startTool(const std::vector<std::string>& arguments, const ChildSetup& setup = {}) {
    return startProgram(INTRO_CAPTURE_PATH, arguments, setup);
}
