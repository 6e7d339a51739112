// SPDX-License-Identifier: GPL-2.0-or-later
// The server's loops, one a thread: each started on its own thread, all stopped by one
// signal, and a failure on one of them stopping the rest and thrown to the caller.
#include "hosts/common/monotonic_clock.h"
#include "serve/serve_loops.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t LOOPS = 4;

// A fiber that would sleep past any test's time unless the loop's stop wakes it.
void sleepUntilStopped(EventLoop& loop) {
    loop.sleepUntil(monotonicNs() + 60 * NS_PER_S);
}

TEST(ServeLoops, EachRunsOnAThreadOfItsOwnAndOneSignalStopsThemAll) {
    const StopSignals signals;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<std::size_t> stopped = 0;
    runServeLoops(LOOPS, signals, [&](EventLoop& loop) {
        bool last = false;
        {
            const std::scoped_lock lock(mutex);
            threads.insert(std::this_thread::get_id());
            last = threads.size() == LOOPS;
        }
        loop.spawn([&loop, &stopped] {
            sleepUntilStopped(loop);
            stopped += loop.stopping() ? 1 : 0;
        });
        if (last) {
            loop.spawn([] { kill(getpid(), SIGTERM); });
        }
    });
    EXPECT_EQ(threads.size(), LOOPS);
    EXPECT_EQ(stopped, LOOPS);
}

TEST(ServeLoops, AFailureOnOneLoopStopsTheOthersAndIsThrown) {
    const StopSignals signals;
    std::atomic<int> started = 0;
    std::atomic<std::size_t> stopped = 0;
    const auto startLoop = [&](EventLoop& loop) {
        if (++started == 2) {
            throw std::runtime_error("no room for this loop");
        }
        loop.spawn([&loop, &stopped] {
            sleepUntilStopped(loop);
            stopped += loop.stopping() ? 1 : 0;
        });
    };
    EXPECT_THROW(runServeLoops(LOOPS, signals, startLoop), std::runtime_error);
    EXPECT_EQ(stopped, LOOPS - 1);
}

} // namespace
