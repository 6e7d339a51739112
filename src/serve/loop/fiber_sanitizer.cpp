// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/loop/fiber_sanitizer.h"

#if defined(SERVE_FIBER_ADDRESS_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(SERVE_FIBER_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

// Describes stacks to the sanitizers, and compiles to plain data or nothing in a build without
// them. beforeSwitch() and afterSwitch() bracket a change of stack, the first on the stack being
// left, the second on the one reached. The fake stack pointer that the first saves is what the
// second hands back once that stack runs again.
SanitizerContext threadSanitizerContext() {
    SanitizerContext context;
#if defined(SERVE_FIBER_THREAD_SANITIZER)
    context.threadSanitizerFiber = __tsan_get_current_fiber();
#endif
    return context;
}

SanitizerContext fiberSanitizerContext(const void* stackBottom, std::size_t stackBytes) {
    SanitizerContext context{nullptr, stackBottom, stackBytes};
#if defined(SERVE_FIBER_THREAD_SANITIZER)
    context.threadSanitizerFiber = __tsan_create_fiber(0);
#endif
    return context;
}

void destroySanitizerContext([[maybe_unused]] SanitizerContext& context) {
#if defined(SERVE_FIBER_THREAD_SANITIZER)
    __tsan_destroy_fiber(context.threadSanitizerFiber);
    context.threadSanitizerFiber = nullptr;
#endif
}

void beforeSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const SanitizerContext& to) {
#if defined(SERVE_FIBER_ADDRESS_SANITIZER)
    __sanitizer_start_switch_fiber(fakeStack, to.stackBottom, to.stackBytes);
#endif
#if defined(SERVE_FIBER_THREAD_SANITIZER)
    // Comes last, as ThreadSanitizer counts whatever follows as the work of the fiber switched to.
    __tsan_switch_to_fiber(to.threadSanitizerFiber, 0);
#endif
}

void afterSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] SanitizerContext* from) {
#if defined(SERVE_FIBER_ADDRESS_SANITIZER)
    if (from == nullptr) {
        __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
    } else {
        // Writes the bounds of the stack just left into from; the loop thread's context, made
        // without them, gets its own this way.
        __sanitizer_finish_switch_fiber(fakeStack, &from->stackBottom, &from->stackBytes);
    }
#endif
}
