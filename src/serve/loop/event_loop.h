// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct DescriptorWatch;

// What a fiber waits for on a descriptor, and what it found ready.
enum class Interest : unsigned { Read = 1, Write = 2, ReadOrWrite = 3 };
struct Readiness {
    bool readable = false;
    bool writable = false;
    bool hungUp = false; // the peer closed or reset: a read says which
};

// One thread's loop: the descriptors and timers its fibers wait on, and the fibers. Every
// viewer's connection is a fiber that runs as plain sequential code and suspends in the
// waits below; the loop resumes it when what it waits for comes. Nothing here is shared
// between threads except requestStop.
class EventLoop {
public:
    EventLoop(); // throws std::system_error
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs body on a fiber of its own, first at the loop's next turn. An exception that
    // leaves body ends the program (std::terminate): a fiber deals with its own.
    void spawn(std::function<void()> body);

    // From a fiber: suspends it until the descriptor is ready for the interest, untilNs
    // (steady clock, monotonicNs) passes, or the loop starts stopping, whichever is first.
    // Level-triggered: returns at once when the descriptor is ready now. For a descriptor
    // a library reads and writes itself (libssh's); LoopSocket has the cheaper way for the
    // loop's own sockets.
    Readiness waitDescriptor(int descriptor, Interest interest,
                             std::optional<std::int64_t> untilNs);
    // From a fiber: suspends it until untilNs or the loop starts stopping.
    void sleepUntil(std::int64_t untilNs);

    // Starts stopping: every fiber waiting then is woken, once, so that each can learn it
    // from stopping() and end what it does; waits after that keep their deadlines (a show
    // ending with its wipe still waits for the wipe's frames). Safe from any thread and
    // from a signal handler.
    void requestStop();
    bool stopping() const;

    // Runs until requestStop has been called and every fiber has ended.
    void run();

private:
    friend class LoopSocket;
    struct State;

    // LoopSocket's: the descriptor watched edge-triggered into watch until forget.
    void watchEdges(int descriptor, DescriptorWatch& watch);
    void forget(int descriptor);
    // Suspends the calling fiber until watch (where given) meets the interest, untilNs or
    // the stop; returns what watch then holds.
    Readiness suspend(DescriptorWatch* watch, Interest interest,
                      std::optional<std::int64_t> untilNs);

    std::unique_ptr<State> state_;
};
