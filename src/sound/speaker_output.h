// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// Where a front end sends the console's speaker changes to be heard. Times are the
// program's schedule (the sum of its delays, in milliseconds from its start), laid on the
// steady clock by the host's origin.
class SpeakerOutput {
public:
    virtual ~SpeakerOutput() = default;

    // Schedule time 0 ms is at scheduleZeroNs on the steady clock (nanoseconds since its
    // epoch). Called before the first tone, and again with the new instant whenever the host
    // moves its schedule (after a stall it starts again from the present instead of
    // catching up).
    virtual void setScheduleOrigin(std::int64_t scheduleZeroNs) = 0;
    // The speaker from scheduleMs on: a square wave of pitchHz, or silence for 0. Calls
    // come in schedule order.
    virtual void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) = 0;
};
