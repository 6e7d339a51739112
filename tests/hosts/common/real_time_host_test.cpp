// SPDX-License-Identifier: GPL-2.0-or-later
// The real-time hosts' shared schedule: where they sleep and where they draw, the origins
// the speaker hears of, and the keys handed over.
#include "hosts/common/monotonic_clock.h"
#include "hosts/common/real_time_host.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct RecordingSpeaker : SpeakerOutput {
    std::vector<std::int64_t> originsNs;
    std::vector<std::int64_t> toneTimesMs;
    std::vector<std::uint16_t> pitchesHz;

    void setScheduleOrigin(std::int64_t scheduleZeroNs) override {
        originsNs.push_back(scheduleZeroNs);
    }
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) override {
        toneTimesMs.push_back(scheduleMs);
        pitchesHz.push_back(pitchHz);
    }
    std::int64_t originNs() const { return originsNs.back(); }
};

// A host whose only event is a key that arrives on its second wait.
class OneKeyHost final : public RealTimeHost {
public:
    using RealTimeHost::deadlineNs;
    using RealTimeHost::startSchedule;

    explicit OneKeyHost(SpeakerOutput& speaker) : RealTimeHost(speaker) {}

    int waits = 0;

private:
    void awaitEvents(std::optional<std::int64_t> /*untilNs*/) override {
        if (++waits == 2) {
            keyArrived(ConsoleKey::character('k'));
        }
    }
    void draw(const ScreenState& /*screen*/) override {}
};

// Each wait is a sleep to its deadline (a zero-length one is a poll), as a front end's;
// a key can be made to arrive during the next one.
class RecordingHost final : public RealTimeHost {
public:
    explicit RecordingHost(SpeakerOutput& speaker) : RealTimeHost(speaker) { startSchedule(); }

    void awaitEvents(std::optional<std::int64_t> untilNs) override {
        ASSERT_TRUE(untilNs) << "waited for input with none to come";
        waitsUntilNs.push_back(*untilNs);
        const timespec deadline = timespecOfNs(*untilNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
        if (keyDuringNextWait) {
            keyArrived(ConsoleKey::character(*keyDuringNextWait));
            keyDuringNextWait.reset();
        }
    }
    void draw(const ScreenState& screen) override { drawn.push_back(screen); }

    std::vector<std::int64_t> waitsUntilNs;
    std::vector<ScreenState> drawn;
    std::optional<std::uint8_t> keyDuringNextWait;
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

ScreenState screenWith(const char* text) {
    ScreenState screen;
    screen.cells = filledScreen(' ', 0x07);
    putText(screen.cells, 1, 1, text);
    screen.cursorHidden = true;
    return screen;
}

constexpr std::int64_t MS = NS_PER_MS;

// As a tune step plays: tones every 5 ms and a screen that stays as it is, then the next
// frame. The host sleeps once, to the frame's time; the tones all went out at once.
TEST(RealTimeHost, SleepsOnlyToAScreenThatLooksDifferentAndDrawsOnlyThat) {
    RecordingSpeaker speaker;
    RecordingHost host(speaker);
    const ScreenState frame = screenWith("frame one");
    host.show(frame);
    for (std::int64_t scheduleMs = 5; scheduleMs <= 80; scheduleMs += 5) {
        host.setTone(scheduleMs - 5, 110);
        host.waitUntil(scheduleMs);
        host.show(frame);
    }
    EXPECT_TRUE(host.waitsUntilNs.empty());
    EXPECT_EQ(speaker.toneTimesMs.size(), 16u);
    ScreenState moved = frame;
    moved.cursorHidden = false; // a cursor that shows is a difference too
    host.show(moved);
    EXPECT_EQ(host.waitsUntilNs, std::vector<std::int64_t>{speaker.originNs() + 80 * MS});
    ASSERT_EQ(host.drawn.size(), 2u);
    EXPECT_EQ(host.drawn.back(), moved);
    EXPECT_GE(monotonicNs(), speaker.originNs() + 80 * MS);
}

// Keys are handed over only once the schedule has reached the time they are asked for at,
// with what arrived by then; a second ask at the same time does not wait again.
TEST(RealTimeHost, MakesUpTheWaitBeforeHandingOverKeys) {
    RecordingSpeaker speaker;
    RecordingHost host(speaker);
    KeyboardQueue keyboard;
    host.waitUntil(40);
    host.keyDuringNextWait = 'x';
    host.collectInput(40, keyboard);
    EXPECT_EQ(host.waitsUntilNs, std::vector<std::int64_t>{speaker.originNs() + 40 * MS});
    ASSERT_TRUE(keyboard.hasKey());
    EXPECT_EQ(keyboard.takeKey(), 'x');
    host.collectInput(40, keyboard);
    EXPECT_EQ(host.waitsUntilNs.size(), 1u);
}

// A host that is behind its schedule (it was busy drawing) does not sleep, but looks once
// for what arrived meanwhile; the end of the program is waited for like any other time.
TEST(RealTimeHost, BehindTheScheduleItPollsOnceAndTheEndIsWaitedFor) {
    RecordingSpeaker speaker;
    RecordingHost host(speaker);
    KeyboardQueue keyboard;
    host.waitUntil(0);
    host.collectInput(0, keyboard);
    ASSERT_EQ(host.waitsUntilNs.size(), 1u);
    EXPECT_GE(host.waitsUntilNs.front(), speaker.originNs());
    EXPECT_LE(host.waitsUntilNs.front(), monotonicNs());

    host.waitUntil(30);
    host.endAt(30);
    EXPECT_EQ(host.waitsUntilNs.back(), speaker.originNs() + 30 * MS);
    EXPECT_GE(monotonicNs(), speaker.originNs() + 30 * MS);
}

} // namespace
