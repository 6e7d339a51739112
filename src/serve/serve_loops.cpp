// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/serve_loops.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <mutex>
#include <sched.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Once written it stays readable, as nothing reads it: every loop's wait on it ends.
class StopNotice {
public:
    // The descriptor is non-blocking, and a failed eventfd throws before there is anything to
    // close.
    StopNotice() : descriptor_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (descriptor_ < 0) {
            throw std::system_error(errno, std::generic_category(), "eventfd");
        }
    }
    ~StopNotice() { close(descriptor_); }
    StopNotice(const StopNotice&) = delete;
    StopNotice& operator=(const StopNotice&) = delete;

    // May be given more than once and from several threads: each write only adds to the counter.
    void give() const { eventfd_write(descriptor_, 1); }
    // From a fiber: stops the loop once the notice is given.
    void stopWhenGiven(EventLoop& loop) const {
        loop.waitDescriptor(descriptor_, Interest::Read, std::nullopt);
        loop.requestStop();
    }

private:
    int descriptor_;
};

struct LoopFailure {
    std::mutex mutex;
    std::exception_ptr first;
};

// Runs one loop from start to end on the calling thread. An exception stays inside, since one
// leaving a thread's function would end the process; the first is kept for runServeLoops() and the
// others are dropped.
void runLoop(const StopNotice& stop, const std::function<void(EventLoop&)>& startLoop,
             LoopFailure& failure) {
    try {
        EventLoop loop;
        // Spawned before startLoop, so that the loop already has a fiber waiting for the notice.
        loop.spawn([&stop, &loop] { stop.stopWhenGiven(loop); });
        startLoop(loop);
        loop.run();
    } catch (...) {
        const std::scoped_lock lock(failure.mutex);
        if (!failure.first) {
            failure.first = std::current_exception();
        }
        // One failed loop stops all the others, which would otherwise keep the join waiting.
        stop.give();
    }
}

} // namespace

// Calls startLoop once in each loop's own thread, possibly at the same time, so it must bear
// concurrent calls.
void runServeLoops(std::size_t loops, const StopSignals& signals,
                   const std::function<void(EventLoop&)>& startLoop) {
    const StopNotice stop;
    LoopFailure failure;
    std::vector<std::jthread> others;
    try {
        // Counts from 1 because the calling thread runs a loop too: 4 loops start 3 threads.
        for (std::size_t loop = 1; loop < loops; ++loop) {
            others.emplace_back([&] { runLoop(stop, startLoop, failure); });
        }
    } catch (...) {
        stop.give(); // before the threads already started are joined
        throw;
    }
    runLoop(
        stop,
        [&](EventLoop& loop) {
            loop.spawn([&signals, &stop, &loop] {
                if (signals.awaitSignal(loop)) {
                    stop.give();
                }
            });
            startLoop(loop);
        },
        failure);
    // Joins the threads, after which failure can be read without its lock.
    others.clear();
    if (failure.first) {
        std::rethrow_exception(failure.first);
    }
}

std::size_t defaultLoopCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Counts the processors this process may run on, not the machine's: bound to 2 of 16, it gives
    // 2.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return 1;
    }
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&allowed)));
}
