// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/schedule_clock.h"

#include <gtest/gtest.h>

namespace {

// Checks how ScheduleClock turns schedule milliseconds into steady-clock nanoseconds. The tests
// pass in made-up clock readings, so none of them sleeps; the clock object keeps its origin
// between calls, so the order of calls matters.
constexpr std::int64_t MS = 1'000'000;
constexpr std::int64_t START = 5'000 * MS;

TEST(ScheduleClock, DeadlinesAreTheScheduleOnTheClock) {
    ScheduleClock clock(START);
    EXPECT_EQ(clock.deadlineNs(0, START), START);
    EXPECT_EQ(clock.deadlineNs(80, START + 3 * MS), START + 80 * MS);
    // Waking a little late does not move later deadlines: the lateness is not carried on.
    EXPECT_EQ(clock.deadlineNs(80, START + 81 * MS), START + 80 * MS);
    EXPECT_EQ(clock.deadlineNs(160, START + 81 * MS), START + 160 * MS);
    // The half millisecond is dropped: 1234.5 ms reads as 1234.
    EXPECT_EQ(clock.scheduleMsAt(START + 1'234 * MS + MS / 2), 1'234);
}

TEST(ScheduleClock, LateUpToAStallIsCaughtUp) {
    ScheduleClock clock(START);
    // Exactly STALL_NS late is still caught up, so the limit itself is no stall.
    const std::int64_t late = START + 80 * MS + ScheduleClock::STALL_NS;
    EXPECT_EQ(clock.deadlineNs(80, late), START + 80 * MS);
    EXPECT_EQ(clock.deadlineNs(85, late), START + 85 * MS);
}

TEST(ScheduleClock, AfterAStallTheScheduleGoesOnFromNow) {
    ScheduleClock clock(START);
    const std::int64_t resumed = START + 80 * MS + 7'000 * MS;
    EXPECT_EQ(clock.deadlineNs(80, resumed), resumed);
    // Step 80 now falls at resumed, so step 85 comes 5 ms after it.
    EXPECT_EQ(clock.deadlineNs(85, resumed), resumed + 5 * MS);
    EXPECT_EQ(clock.deadlineNs(160, resumed + MS), resumed + 80 * MS);
    EXPECT_EQ(clock.scheduleMsAt(resumed + 20 * MS), 100);
}

} // namespace
