// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/loop/event_loop.h"
#include "serve/stop_signals.h"

#include <cstddef>
#include <functional>

// Runs the server on several event loops, one a thread, the calling thread's among them.
// startLoop is called on each loop's own thread before it runs, to spawn its fibers (each
// loop takes connections from every listener, so a busy loop takes fewer). The first of
// SIGTERM and SIGINT stops every loop; this returns when all have ended. An exception on
// one loop's thread stops the others and is thrown here.
void runServeLoops(std::size_t loops, const StopSignals& signals,
                   const std::function<void(EventLoop&)>& startLoop);

// One loop a processor this process may run on.
std::size_t defaultLoopCount();
