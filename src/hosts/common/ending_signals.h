// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <vector>

// Linux's signals whose default action ends the program, by terminating it or dumping its
// core, and that a program can catch: the real-time ones included.
std::vector<int> endingSignals();
