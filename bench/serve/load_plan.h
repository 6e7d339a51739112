// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/terminal_size.h"

#include <cstdint>
#include <string>

// What the load generator does: how many viewers, how they arrive and read, how long
// each watches.
struct LoadPlan {
    int viewers = 10'000;
    std::int64_t arrivalMs = 10'000; // the viewers' connections are opened evenly over this
    std::int64_t watchMs = 60'000;   // each viewer's connection is closed this long after it
                                     // was opened
    int sampled = 100;               // viewers whose screens are replayed and compared
    // Of the viewers, those that come over SSH: the last to arrive, evenly over their own
    // time, which begins a settling pause after the others have all arrived.
    int ssh = 0;
    std::int64_t sshArrivalMs = 10'000;
    int slow = 0; // viewers reading only slowBytesPerSecond
    int slowBytesPerSecond = 300;
    int stalled = 0; // viewers that read nothing at all
    int threads = 4; // the generator's threads, each with its share of viewers
    std::string terminalType = "xterm-256color";
    TerminalSize size{80, 25};
};
