// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/loop/fiber.h"

#include "serve/loop/fiber_sanitizer.h"

#include <boost/context/fiber.hpp>
#include <boost/context/preallocated.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <exception>
#include <utility>

struct Fiber::State {
    boost::context::fiber context;  // where it goes on, while it is not running
    boost::context::fiber loopSide; // inside it: the loop to go back to
    std::function<void()> body;
    SanitizerContext sanitizer;
    SanitizerContext loopSanitizer; // the context that resumed it last
    bool started = false;
    bool ended = false;

    boost::context::fiber run(boost::context::fiber&& from);
};

boost::context::fiber Fiber::State::run(boost::context::fiber&& from) {
    afterSwitch(nullptr, &loopSanitizer);
    started = true;
    loopSide = std::move(from);
    try {
        body();
    } catch (const boost::context::detail::forced_unwind&) {
        // Destroyed while it waited: its stack has unwound, and Boost goes back to the loop.
        beforeSwitch(nullptr, loopSanitizer);
        throw;
    } catch (...) {
        std::terminate();
    }
    body = nullptr;
    ended = true;
    beforeSwitch(nullptr, loopSanitizer);
    return std::move(loopSide);
}

Fiber::Fiber(std::function<void()> body) : state_(std::make_unique<State>()) {
    state_->body = std::move(body);
    boost::context::protected_fixedsize_stack stacks{FIBER_STACK_BYTES};
    const boost::context::stack_context stack = stacks.allocate();
    state_->sanitizer =
        fiberSanitizerContext(static_cast<char*>(stack.sp) - stack.size, stack.size);
    state_->context = boost::context::fiber(
        std::allocator_arg, boost::context::preallocated(stack.sp, stack.size, stack), stacks,
        [&state = *state_](boost::context::fiber&& from) { return state.run(std::move(from)); });
}

Fiber::~Fiber() {
    State& state = *state_;
    // One never started holds only Boost's first frame, which its destructor unwinds
    // without reaching the body.
    if (state.started && !state.ended) {
        state.loopSanitizer = threadSanitizerContext();
        void* fakeStack = nullptr;
        beforeSwitch(&fakeStack, state.sanitizer);
        state.context = boost::context::fiber{};
        afterSwitch(fakeStack, nullptr);
    }
    state.context = boost::context::fiber{};
    destroySanitizerContext(state.sanitizer);
}

void Fiber::resume() {
    State& state = *state_;
    state.loopSanitizer = threadSanitizerContext();
    void* fakeStack = nullptr;
    beforeSwitch(&fakeStack, state.sanitizer);
    state.context = std::move(state.context).resume();
    afterSwitch(fakeStack, nullptr);
}

void Fiber::yield() {
    State& state = *state_;
    void* fakeStack = nullptr;
    beforeSwitch(&fakeStack, state.loopSanitizer);
    try {
        state.loopSide = std::move(state.loopSide).resume();
    } catch (const boost::context::detail::forced_unwind&) {
        afterSwitch(fakeStack, &state.loopSanitizer);
        throw;
    }
    afterSwitch(fakeStack, &state.loopSanitizer);
}

bool Fiber::ended() const {
    return state_->ended;
}
