// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/loop/event_loop.h"

#include "hosts/common/monotonic_clock.h"
#include "serve/loop/descriptor_watch.h"
#include "serve/loop/fiber.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <list>
#include <map>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace {

using Timers = std::multimap<std::int64_t, LoopFiber*>;

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

Readiness readinessOf(std::uint32_t events) {
    const bool failed = (events & (EPOLLHUP | EPOLLERR)) != 0;
    return {(events & EPOLLIN) != 0 || failed, (events & EPOLLOUT) != 0 || failed,
            failed || (events & EPOLLRDHUP) != 0};
}

std::uint32_t epollEventsOf(Interest interest) {
    std::uint32_t events = EPOLLRDHUP;
    if ((static_cast<unsigned>(interest) & static_cast<unsigned>(Interest::Read)) != 0) {
        events |= EPOLLIN;
    }
    if ((static_cast<unsigned>(interest) & static_cast<unsigned>(Interest::Write)) != 0) {
        events |= EPOLLOUT;
    }
    return events;
}

} // namespace

// A fiber of the loop, from its spawn until its body returns.
struct LoopFiber {
    explicit LoopFiber(std::function<void()> body) : context(std::move(body)) {}

    Fiber context;
    DescriptorWatch* watch = nullptr;
    std::optional<Timers::iterator> timer;
    bool waiting = false;
    std::list<LoopFiber>::iterator self;
};

struct EventLoop::State {
    int epollDescriptor = -1;
    int stopDescriptor = -1; // an eventfd: requestStop's write wakes epoll_wait
    std::atomic<bool> stopRequested{false};
    bool waitersWokenForStop = false;
    std::list<LoopFiber> fibers;
    std::deque<LoopFiber*> ready;
    Timers timers;
    LoopFiber* current = nullptr;
    // waitDescriptor's, one per descriptor number for as long as the loop lives: a
    // registration left armed by a wait that timed out points at it still.
    std::unordered_map<int, std::unique_ptr<DescriptorWatch>> levelWatches;

    void wake(LoopFiber& fiber);
    void resume(LoopFiber& fiber);
    void runReady();
    int epollTimeoutMs() const;
    void dispatch(const epoll_event& event);
    void expireTimers();
    void wakeEveryWaiter();
};

void EventLoop::State::wake(LoopFiber& fiber) {
    if (fiber.watch != nullptr) {
        fiber.watch->waiter = nullptr;
        fiber.watch = nullptr;
    }
    if (fiber.timer) {
        timers.erase(*fiber.timer);
        fiber.timer.reset();
    }
    fiber.waiting = false;
    ready.push_back(&fiber);
}

void EventLoop::State::resume(LoopFiber& fiber) {
    current = &fiber;
    fiber.context.resume();
    current = nullptr;
    if (fiber.context.ended()) {
        fibers.erase(fiber.self);
    }
}

void EventLoop::State::runReady() {
    std::deque<LoopFiber*> turn;
    turn.swap(ready);
    for (LoopFiber* fiber : turn) {
        resume(*fiber);
    }
}

int EventLoop::State::epollTimeoutMs() const {
    if (!ready.empty()) {
        return 0;
    }
    if (timers.empty()) {
        return -1;
    }
    const std::int64_t leftNs = timers.begin()->first - monotonicNs();
    if (leftNs <= 0) {
        return 0;
    }
    // Rounded up: a fiber woken early would only wait again.
    return static_cast<int>(std::min<std::int64_t>((leftNs + NS_PER_MS - 1) / NS_PER_MS, INT_MAX));
}

void EventLoop::State::dispatch(const epoll_event& event) {
    if (event.data.ptr == nullptr) {
        std::uint64_t count = 0;
        if (read(stopDescriptor, &count, sizeof count) < 0 && errno != EAGAIN) {
            throwErrno("reading the loop's stop event");
        }
        return;
    }
    auto& watch = *static_cast<DescriptorWatch*>(event.data.ptr);
    const Readiness now = readinessOf(event.events);
    watch.ready.readable = watch.ready.readable || now.readable;
    watch.ready.writable = watch.ready.writable || now.writable;
    watch.ready.hungUp = watch.ready.hungUp || now.hungUp;
    if (watch.waiter != nullptr && meets(watch.ready, watch.interest)) {
        wake(*watch.waiter);
    }
}

void EventLoop::State::expireTimers() {
    const std::int64_t nowNs = monotonicNs();
    while (!timers.empty() && timers.begin()->first <= nowNs) {
        wake(*timers.begin()->second);
    }
}

void EventLoop::State::wakeEveryWaiter() {
    waitersWokenForStop = true;
    for (LoopFiber& fiber : fibers) {
        if (fiber.waiting) {
            wake(fiber);
        }
    }
}

EventLoop::EventLoop() : state_(std::make_unique<State>()) {
    state_->epollDescriptor = epoll_create1(EPOLL_CLOEXEC);
    if (state_->epollDescriptor < 0) {
        throwErrno("creating the event loop's epoll");
    }
    state_->stopDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->stopDescriptor < 0) {
        const int error = errno;
        close(state_->epollDescriptor);
        throw std::system_error(error, std::generic_category(), "creating the loop's stop event");
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;
    if (epoll_ctl(state_->epollDescriptor, EPOLL_CTL_ADD, state_->stopDescriptor, &event) < 0) {
        const int error = errno;
        close(state_->stopDescriptor);
        close(state_->epollDescriptor);
        throw std::system_error(error, std::generic_category(), "watching the loop's stop event");
    }
}

EventLoop::~EventLoop() {
    state_->fibers.clear();
    close(state_->stopDescriptor);
    close(state_->epollDescriptor);
}

void EventLoop::spawn(std::function<void()> body) {
    LoopFiber& fiber = state_->fibers.emplace_back(std::move(body));
    fiber.self = std::prev(state_->fibers.end());
    state_->ready.push_back(&fiber);
}

Readiness EventLoop::suspend(DescriptorWatch* watch, Interest interest,
                             std::optional<std::int64_t> untilNs) {
    LoopFiber* fiber = state_->current;
    if (fiber == nullptr) {
        throw std::logic_error("a wait of the event loop called from outside its fibers");
    }
    // Between the stop's request and the loop's waking of every waiter, a wait would miss
    // the wake-up: it returns at once instead.
    // A wait whose deadline has passed still lets the loop turn once: what has come is read
    // (a show behind its schedule still sees its viewer's keys and sizes), and the other
    // fibers run.
    if ((stopping() && !state_->waitersWokenForStop) || (untilNs && *untilNs <= monotonicNs())) {
        state_->ready.push_back(fiber);
        fiber->context.yield();
        return watch != nullptr ? watch->ready : Readiness{};
    }
    if (watch != nullptr) {
        watch->interest = interest;
        watch->waiter = fiber;
        fiber->watch = watch;
    }
    if (untilNs) {
        fiber->timer = state_->timers.emplace(*untilNs, fiber);
    }
    fiber->waiting = true;
    fiber->context.yield();
    return watch != nullptr ? watch->ready : Readiness{};
}

Readiness EventLoop::waitDescriptor(int descriptor, Interest interest,
                                    std::optional<std::int64_t> untilNs) {
    auto& slot = state_->levelWatches[descriptor];
    if (!slot) {
        slot = std::make_unique<DescriptorWatch>();
    }
    DescriptorWatch& watch = *slot;
    watch.ready = {};
    epoll_event event{};
    event.events = epollEventsOf(interest) | EPOLLONESHOT;
    event.data.ptr = &watch;
    // Armed again for each wait: the registration may be new (the descriptor first seen,
    // or closed since and its number given again) or disarmed by its last event.
    if (epoll_ctl(state_->epollDescriptor, EPOLL_CTL_MOD, descriptor, &event) < 0) {
        if (errno != ENOENT ||
            epoll_ctl(state_->epollDescriptor, EPOLL_CTL_ADD, descriptor, &event) < 0) {
            throwErrno("watching a descriptor");
        }
    }
    return suspend(&watch, interest, untilNs);
}

void EventLoop::sleepUntil(std::int64_t untilNs) {
    suspend(nullptr, Interest::Read, untilNs);
}

void EventLoop::requestStop() {
    state_->stopRequested.store(true);
    const std::uint64_t one = 1;
    // Nothing to do when it fails: the counter is already full, so the loop wakes anyway.
    [[maybe_unused]] const ssize_t written = write(state_->stopDescriptor, &one, sizeof one);
}

bool EventLoop::stopping() const {
    return state_->stopRequested.load();
}

void EventLoop::run() {
    std::array<epoll_event, 256> events{};
    while (!(stopping() && state_->fibers.empty())) {
        state_->runReady();
        if (stopping() && !state_->waitersWokenForStop) {
            state_->wakeEveryWaiter();
            continue;
        }
        if (stopping() && state_->fibers.empty()) {
            break;
        }
        const int count = epoll_wait(state_->epollDescriptor, events.data(),
                                     static_cast<int>(events.size()), state_->epollTimeoutMs());
        if (count < 0 && errno != EINTR) {
            throwErrno("waiting in the event loop");
        }
        for (int index = 0; index < count; ++index) {
            state_->dispatch(events[static_cast<std::size_t>(index)]);
        }
        state_->expireTimers();
    }
}

void EventLoop::watchEdges(int descriptor, DescriptorWatch& watch) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    event.data.ptr = &watch;
    // A descriptor waitDescriptor waited on before (a preamble read ahead of the socket's
    // own use) is in the set already, disarmed: its registration becomes this one.
    if (epoll_ctl(state_->epollDescriptor, EPOLL_CTL_ADD, descriptor, &event) < 0 &&
        (errno != EEXIST ||
         epoll_ctl(state_->epollDescriptor, EPOLL_CTL_MOD, descriptor, &event) < 0)) {
        throwErrno("watching a socket");
    }
}

void EventLoop::forget(int descriptor) {
    // A descriptor already closed has left the set by itself.
    epoll_ctl(state_->epollDescriptor, EPOLL_CTL_DEL, descriptor, nullptr);
}
