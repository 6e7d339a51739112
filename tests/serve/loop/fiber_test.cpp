// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/loop/fiber.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Notes its name in the log when it goes, on whichever stack it lived.
struct Mark {
    // A reference, so the log has to outlive the fiber whose stack holds the mark.
    Log& log;
    std::string name;
    Mark(Log& into, std::string named) : log(into), name(std::move(named)) {}
    // A copy would note the same name a second time when it went.
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;
    ~Mark() { log.push_back(name); }
};

TEST(Fiber, RunsItsBodyFromYieldToYieldUntilItEnds) {
    Log log;
    std::unique_ptr<Fiber> fiber;
    // The body reaches its own fiber through the captured pointer, which is set by the time the
    // first resume runs it.
    fiber = std::make_unique<Fiber>([&] {
        log.emplace_back("before the yield");
        fiber->yield();
        log.emplace_back("after the yield");
    });
    fiber->resume();
    EXPECT_EQ(log, Log{"before the yield"});
    EXPECT_FALSE(fiber->ended());
    fiber->resume();
    EXPECT_EQ(log, (Log{"before the yield", "after the yield"}));
    EXPECT_TRUE(fiber->ended());
}

TEST(Fiber, OneDestroyedWhileItWaitsUnwindsItsStack) {
    Log log;
    {
        std::unique_ptr<Fiber> fiber;
        fiber = std::make_unique<Fiber>([&] {
            const Mark outer{log, "outer"};
            {
                const Mark inner{log, "inner"};
                fiber->yield();
            }
            // Must stay out of the log: destroying the fiber unwinds from the yield, running the
            // destructors of inner and then outer, without going on with the body.
            log.emplace_back("after the yield");
        });
        fiber->resume();
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (Log{"inner", "outer"}));
}

TEST(Fiber, OneNeverResumedGoesWithoutRunningItsBody) {
    bool ran = false;
    {
        // Destroyed at the end of this block, before the flag is checked.
        const Fiber fiber([&ran] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

} // namespace
