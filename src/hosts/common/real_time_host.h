// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "hosts/common/pending_keys.h"
#include "hosts/common/schedule_clock.h"
#include "sound/speaker_output.h"

#include <cstdint>
#include <optional>

// What the hosts that run in real time share: the schedule laid on the steady clock with
// the speaker told where it lies, the keys that arrived but are not yet the console's,
// the local time of day and the grey start-up screen. A host brings its own events, its
// own way of waiting and its own drawing.
//
// The host sleeps only where something is to be seen or read: a delay returns at once and
// is made up before the next screen that looks different, before keys are handed over,
// and at the end. Between those the program runs ahead of the clock, handing the speaker
// its changes early, which it places on their samples all the same; a screen that looks
// the same as the one shown is not drawn again.
class RealTimeHost : public ConsoleHost {
public:
    ScreenState startupScreen() override;
    void show(const ScreenState& screen) final;
    void waitUntil(std::int64_t scheduleMs) final;
    void collectInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) final;
    std::int64_t waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) final;
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) final;
    TimeOfDay timeOfDay() override;
    void endAt(std::int64_t scheduleMs) final;

    // The schedule time the host last caught up with: where the screen it draws next
    // stands, and after endAt the program's end.
    std::int64_t reachedMs() const { return reachedMs_; }

protected:
    explicit RealTimeHost(SpeakerOutput& speaker);

    // Handles every event that has arrived, waiting for the first until untilNs on the
    // steady clock, or for as long as it takes without it.
    virtual void awaitEvents(std::optional<std::int64_t> untilNs) = 0;
    // Puts a screen that looks different from the last one on view.
    virtual void draw(const ScreenState& screen) = 0;

    // Schedule time 0 is now; called once the host is ready to show the program, and again
    // where a program of its own follows on the same screen (nothing owed from before).
    void startSchedule();
    // The steady clock's time at which the schedule reaches scheduleMs (see ScheduleClock);
    // when the schedule starts again after a stall, the speaker learns its new origin.
    std::int64_t deadlineNs(std::int64_t scheduleMs, std::int64_t nowNs);
    void keyArrived(const ConsoleKey& key) { arrived_.push(key); }

private:
    // Sleeps until the schedule reaches the time the program has got to, handling events
    // meanwhile; when it is there already, takes in what arrived while the host was busy.
    void catchUp();
    void tellSpeakerOrigin();

    SpeakerOutput& speaker_;
    ScheduleClock clock_;
    std::int64_t speakerOriginNs_; // the schedule's origin as the speaker has it
    PendingKeys arrived_;
    std::optional<std::int64_t> owedMs_; // a schedule time the host has not yet waited for
    std::optional<ScreenState> shown_;   // the screen last drawn
    std::int64_t reachedMs_ = 0;
};
