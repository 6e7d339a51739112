// SPDX-License-Identifier: GPL-2.0-or-later
#include "command_line/standard_output.h"

#include "command_line/program_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::optional<std::string> closeStandardOutput() {
    constexpr std::string_view CANNOT = "cannot write the standard output";
    const bool failedBefore = std::ferror(stdout) != 0;
    if (std::fflush(stdout) != 0) {
        return std::string(CANNOT) + ": " + std::strerror(errno);
    }
    // With nothing left to write, a close that finds no descriptor loses nothing: the
    // program was started with its standard output closed and wrote nothing there.
    if (std::fclose(stdout) != 0 && errno != EBADF) {
        return std::string(CANNOT) + ": " + std::strerror(errno);
    }
    if (failedBefore) {
        return std::string(CANNOT);
    }
    return std::nullopt;
}

int exitClosingStandardOutput(std::string_view program, int exitCode, int failureCode) {
    const std::optional<std::string> failure = closeStandardOutput();
    if (!failure) {
        return exitCode;
    }
    sayLine(program, *failure);
    return exitCode == 0 ? failureCode : exitCode;
}
