// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/speaker/standing_schedule.h"

#include "hosts/common/monotonic_clock.h"

#include <algorithm>
#include <optional>

// Works in two passes: the first finds the last change already due, timing each by the nearest
// origin before it; the second copies what stays into a new vector, which then replaces the old
// one.
void keepStandingSchedule(std::vector<SpeakerEvent>& events, std::int64_t nowNs) {
    // The last change that has come due, under the origin before it.
    std::optional<std::size_t> lastDue;
    std::optional<std::int64_t> originNs;
    for (std::size_t index = 0; index < events.size(); ++index) {
        if (const auto* origin = std::get_if<ScheduleOrigin>(&events[index])) {
            originNs = origin->steadyNs;
        } else if (const auto* tone = std::get_if<ToneChange>(&events[index]);
                   tone != nullptr && originNs && *originNs + tone->atMs * NS_PER_MS <= nowNs) {
            lastDue = index;
        }
    }
    std::vector<SpeakerEvent> kept;
    kept.reserve(events.size());
    bool originSeen = false;
    for (std::size_t index = 0; index < events.size(); ++index) {
        const SpeakerEvent& event = events[index];
        if (std::holds_alternative<ScheduleOrigin>(event)) {
            // Changes dropped between two origins count as none, so the earlier origin goes too; a
            // stop kept between them saves it.
            if (!kept.empty() && std::holds_alternative<ScheduleOrigin>(kept.back())) {
                kept.pop_back();
            }
            originSeen = true;
        } else if (std::holds_alternative<ToneChange>(event) &&
                   (!originSeen || (lastDue && index < *lastDue))) {
            // With the origin at 0 and now at 100 ms, changes at 20, 60 and 150 ms lose only the
            // first.
            continue;
        }
        kept.push_back(event);
    }
    events.swap(kept);
}
