// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>
#include <memory>

// A body run on a stack of its own: the loop resumes it, and it yields back to the loop,
// until its body returns.
class Fiber {
public:
    explicit Fiber(std::function<void()> body);
    // One that yielded and has not ended has its stack unwound from where it waits.
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;
    Fiber(Fiber&&) = delete;
    Fiber& operator=(Fiber&&) = delete;

    // From the loop: runs the fiber until it yields or its body returns.
    void resume();
    // From inside the body: back to the loop that resumed it.
    void yield();
    bool ended() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
