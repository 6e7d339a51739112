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
// the local time of day and the grey start-up screen. A host brings its own events and
// its own way of waiting.
class RealTimeHost : public ConsoleHost {
public:
    ScreenState startupScreen() override;
    void collectInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) override;
    std::int64_t waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) override;
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) override;
    TimeOfDay timeOfDay() override;

protected:
    explicit RealTimeHost(SpeakerOutput& speaker);

    // Handles every event that has arrived, waiting for the first until untilNs on the
    // steady clock, or for as long as it takes without it.
    virtual void awaitEvents(std::optional<std::int64_t> untilNs) = 0;

    // Schedule time 0 is now; called once the host is ready to show the program.
    void startSchedule();
    // The steady clock's time at which the schedule reaches scheduleMs (see ScheduleClock);
    // when the schedule starts again after a stall, the speaker learns its new origin.
    std::int64_t deadlineNs(std::int64_t scheduleMs, std::int64_t nowNs);
    void keyArrived(const ConsoleKey& key) { arrived_.push(key); }

private:
    void tellSpeakerOrigin();

    SpeakerOutput& speaker_;
    ScheduleClock clock_;
    std::int64_t speakerOriginNs_; // the schedule's origin as the speaker has it
    PendingKeys arrived_;
};
