// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/real_time_host.h"

#include "console/changed_cells.h"
#include "console/startup_screen.h"
#include "hosts/common/local_time.h"
#include "hosts/common/monotonic_clock.h"

#include <algorithm>

// Lets the program run ahead of the clock and sleeps off its delays only where that shows.
// waitUntil just notes the time owed; show, collectInput, waitForInput and endAt settle it through
// catchUp, which handles events while it sleeps. Keys that arrive meanwhile gather in arrived_
// until an input call delivers them. The constructor does not tell the speaker the origin:
// startSchedule does, and deadlineNs does again when a stall moves it.
RealTimeHost::RealTimeHost(SpeakerOutput& speaker)
    : speaker_(speaker), clock_(monotonicNs()), speakerOriginNs_(clock_.originNs()) {}

// Hosts that cannot read what their screen held start from a PC's screen after a command.
ScreenState RealTimeHost::startupScreen() {
    return blankGreyScreen();
}

void RealTimeHost::show(const ScreenState& screen) {
    // Returns before catchUp, so the time owed stays owed.
    if (shown_ && looksTheSame(*shown_, screen)) {
        return;
    }
    catchUp();
    shown_ = screen;
    draw(screen);
}

void RealTimeHost::waitUntil(std::int64_t scheduleMs) {
    // Replaces what was owed, as both times count from schedule time 0: 50 and then 80 leaves 80,
    // not 130.
    owedMs_ = scheduleMs;
}

void RealTimeHost::collectInput(std::int64_t /*scheduleMs*/, KeyboardQueue& keyboard) {
    catchUp();
    arrived_.deliverTo(keyboard);
}

std::int64_t RealTimeHost::waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) {
    catchUp();
    while (arrived_.empty()) {
        awaitEvents(std::nullopt);
    }
    arrived_.deliverTo(keyboard);
    // A key can be found before the clock reaches scheduleMs; the time returned must not run
    // backwards.
    return std::max(scheduleMs, clock_.scheduleMsAt(monotonicNs()));
}

void RealTimeHost::setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) {
    speaker_.setTone(scheduleMs, pitchHz);
}

TimeOfDay RealTimeHost::timeOfDay() {
    return localTimeOfDay();
}

void RealTimeHost::endAt(std::int64_t scheduleMs) {
    owedMs_ = std::max(owedMs_.value_or(scheduleMs), scheduleMs);
    catchUp();
}

void RealTimeHost::startSchedule() {
    clock_ = ScheduleClock(monotonicNs());
    owedMs_.reset();
    reachedMs_ = 0;
    tellSpeakerOrigin();
}

void RealTimeHost::catchUp() {
    if (!owedMs_) {
        return;
    }
    const std::int64_t scheduleMs = *owedMs_;
    owedMs_.reset();
    reachedMs_ = scheduleMs;
    bool slept = false;
    for (;;) {
        const std::int64_t nowNs = monotonicNs();
        // Worked out anew each round, since awaitEvents may return early for an event.
        const std::int64_t untilNs = deadlineNs(scheduleMs, nowNs);
        if (nowNs >= untilNs) {
            break;
        }
        awaitEvents(untilNs);
        slept = true;
    }
    // A sleep that ran to its end has seen every event until then.
    if (!slept) {
        // A deadline of now takes in what has arrived without sleeping.
        awaitEvents(monotonicNs());
    }
}

std::int64_t RealTimeHost::deadlineNs(std::int64_t scheduleMs, std::int64_t nowNs) {
    const std::int64_t deadline = clock_.deadlineNs(scheduleMs, nowNs);
    if (clock_.originNs() != speakerOriginNs_) {
        tellSpeakerOrigin();
    }
    return deadline;
}

void RealTimeHost::tellSpeakerOrigin() {
    speakerOriginNs_ = clock_.originNs();
    speaker_.setScheduleOrigin(speakerOriginNs_);
}
