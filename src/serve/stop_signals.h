// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/loop/event_loop.h"

// SIGTERM and SIGINT, blocked from now on and read from a signalfd instead, so that they
// reach the loop as any descriptor does; SIGPIPE ignored (a peer gone mid-write is an
// error of that write alone).
class StopSignals {
public:
    StopSignals(); // throws std::system_error
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // From a fiber: waits for the first of the signals; false when the loop stopped first.
    bool awaitSignal(EventLoop& loop) const;

private:
    int descriptor_;
};
