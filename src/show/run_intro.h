// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>

class ConsoleHost;

// The intro from start to end on a console over the given host. It never returns: the
// program ends by ProgramExit, thrown from the console's haltProgram.
// A picture of 1 or 2 replaces the random choice of picture (the random numbers are still
// drawn, so nothing else changes); a tool uses it to show a chosen picture.
[[noreturn]] void runIntro(ConsoleHost& host, std::optional<int> picture = std::nullopt);
