// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>

// What a program prints, through C's streams: iostreams would set up their locales at
// start, a good part of a short run's memory.

// To standard output; a failure there is found as it is closed (standard_output.h).
void printOut(std::string_view text);

// "PROGRAM: LINE" on standard error.
void sayLine(std::string_view program, std::string_view line);

// A usage error: "PROGRAM: REASON", and the line that points to --help.
void sayUsageError(std::string_view program, std::string_view reason);
