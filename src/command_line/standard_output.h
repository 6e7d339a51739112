// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Closes standard output, as a program does last, and says why nothing of it may have
// been written: the line to give when a write failed, or when the close did ("cannot write
// the standard output: No space left on device"). Nothing when all went out, or when
// standard output was closed before the program started and nothing was written to it.
std::optional<std::string> closeStandardOutput();

// The program's exit code once standard output is closed: failureCode, after saying why,
// when what it wrote there was lost and it would have exited with 0.
int exitClosingStandardOutput(std::string_view program, int exitCode, int failureCode);
