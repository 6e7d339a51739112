// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>

// GCC names the sanitizers by these macros, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define SERVE_FIBER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SERVE_FIBER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define SERVE_FIBER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SERVE_FIBER_THREAD_SANITIZER 1
#endif
#endif

// AddressSanitizer and ThreadSanitizer follow one stack per thread unless told of each
// switch between a fiber's stack and the loop's. Without a sanitizer these do nothing.

// A fiber's stack: 64 KiB keeps a viewer's cost to the pages its show touches; the
// sanitizers' instrumented frames are several times larger.
#if defined(SERVE_FIBER_ADDRESS_SANITIZER) || defined(SERVE_FIBER_THREAD_SANITIZER)
inline constexpr std::size_t FIBER_STACK_BYTES = std::size_t{512} * 1024;
#else
inline constexpr std::size_t FIBER_STACK_BYTES = std::size_t{64} * 1024;
#endif

// One context as the sanitizers know it: a fiber's, or the loop thread's own.
struct SanitizerContext {
    void* threadSanitizerFiber = nullptr;
    const void* stackBottom = nullptr;
    std::size_t stackBytes = 0;
};

// The loop thread's context; its stack becomes known at the first switch back to it.
SanitizerContext threadSanitizerContext();
SanitizerContext fiberSanitizerContext(const void* stackBottom, std::size_t stackBytes);
// After the fiber has ended and the loop runs again.
void destroySanitizerContext(SanitizerContext& context);

// Just before a switch, from the context that leaves: fakeStack keeps its own
// AddressSanitizer frames until it is resumed, or is null when it has ended for good.
void beforeSwitch(void** fakeStack, const SanitizerContext& to);
// Just after a switch, in the context that arrived: learns the stack it left, when from
// is given.
void afterSwitch(void* fakeStack, SanitizerContext* from);
