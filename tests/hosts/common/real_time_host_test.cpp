// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/monotonic_clock.h"
#include "hosts/common/real_time_host.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct RecordingSpeaker : SpeakerOutput {
    std::vector<std::int64_t> originsNs;
    std::vector<std::uint16_t> pitchesHz;

    void setScheduleOrigin(std::int64_t scheduleZeroNs) override {
        originsNs.push_back(scheduleZeroNs);
    }
    void setTone(std::int64_t /*scheduleMs*/, std::uint16_t pitchHz) override {
        pitchesHz.push_back(pitchHz);
    }
};

// A host whose only event is a key that arrives on its second wait.
class OneKeyHost final : public RealTimeHost {
public:
    using RealTimeHost::deadlineNs;
    using RealTimeHost::startSchedule;

    explicit OneKeyHost(SpeakerOutput& speaker) : RealTimeHost(speaker) {}

    void show(const ScreenState& /*screen*/) override {}
    void waitUntil(std::int64_t /*scheduleMs*/) override {}

    int waits = 0;

private:
    void awaitEvents(std::optional<std::int64_t> /*untilNs*/) override {
        if (++waits == 2) {
            keyArrived(ConsoleKey::character('k'));
        }
    }
};

TEST(RealTimeHost, TellsTheSpeakerEachOriginOfTheScheduleOnce) {
    RecordingSpeaker speaker;
    OneKeyHost host(speaker);
    EXPECT_TRUE(speaker.originsNs.empty());
    const std::int64_t beforeNs = monotonicNs();
    host.startSchedule();
    ASSERT_EQ(speaker.originsNs.size(), 1u);
    const std::int64_t originNs = speaker.originsNs[0];
    EXPECT_GE(originNs, beforeNs);

    // On time, and late by less than a stall: the origin stands.
    EXPECT_EQ(host.deadlineNs(500, originNs + 400 * NS_PER_MS), originNs + 500 * NS_PER_MS);
    EXPECT_EQ(host.deadlineNs(600, originNs + 650 * NS_PER_MS), originNs + 600 * NS_PER_MS);
    EXPECT_EQ(speaker.originsNs.size(), 1u);

    // A stall: the schedule starts again from the present, and the speaker hears of it once.
    const std::int64_t stalledNs = originNs + 5'000 * NS_PER_MS;
    EXPECT_EQ(host.deadlineNs(700, stalledNs), stalledNs);
    EXPECT_EQ(host.deadlineNs(780, stalledNs), stalledNs + 80 * NS_PER_MS);
    EXPECT_EQ(speaker.originsNs,
              (std::vector<std::int64_t>{originNs, stalledNs - 700 * NS_PER_MS}));
}

TEST(RealTimeHost, WaitForInputWaitsUntilAKeyHasArrivedAndHandsItOver) {
    RecordingSpeaker speaker;
    OneKeyHost host(speaker);
    host.startSchedule();
    KeyboardQueue keyboard;
    EXPECT_GE(host.waitForInput(250, keyboard), 250);
    EXPECT_GE(host.waits, 2);
    ASSERT_TRUE(keyboard.hasKey());
    EXPECT_EQ(keyboard.takeKey(), 'k');
    EXPECT_FALSE(keyboard.hasKey());
}

TEST(RealTimeHost, StartsOnAGreyScreenAndPassesTonesToTheSpeaker) {
    RecordingSpeaker speaker;
    OneKeyHost host(speaker);
    const ScreenState startup = host.startupScreen();
    EXPECT_EQ(startup.characterAt(40, 12), ' ');
    EXPECT_EQ(startup.attributeAt(40, 12), 0x07);
    EXPECT_EQ(startup.cursorRow, SCREEN_ROWS);
    host.setTone(0, 440);
    host.setTone(80, 0);
    EXPECT_EQ(speaker.pitchesHz, (std::vector<std::uint16_t>{440, 0}));
}

} // namespace
