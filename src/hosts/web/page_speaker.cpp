// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/page_speaker.h"

#include "hosts/common/monotonic_clock.h"
#include "hosts/web/web_page.h"

// Passes the schedule's origin and tones to the page as milliseconds in doubles; casting before
// the division keeps an origin's fraction of a millisecond.
void PageSpeaker::setScheduleOrigin(std::int64_t scheduleZeroNs) {
    web_schedule_origin(static_cast<double>(scheduleZeroNs) / NS_PER_MS);
}

void PageSpeaker::setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) {
    web_tone(static_cast<double>(scheduleMs), pitchHz);
}
