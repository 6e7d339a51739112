// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/monotonic_clock.h"
#include "hosts/speaker/standing_schedule.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// "o500" an origin at 500 ms of the steady clock, "t100" a tone at 100 ms of the schedule,
// "s1500" a stop at 1500 ms.
std::string described(const std::vector<SpeakerEvent>& events) {
    std::string text;
    for (const SpeakerEvent& event : events) {
        text += text.empty() ? "" : " ";
        if (const auto* origin = std::get_if<ScheduleOrigin>(&event)) {
            text += "o" + std::to_string(origin->steadyNs / NS_PER_MS);
        } else if (const auto* tone = std::get_if<ToneChange>(&event)) {
            text += "t" + std::to_string(tone->atMs);
        } else {
            text += "s" + std::to_string(std::get<SoundStop>(event).steadyNs / NS_PER_MS);
        }
    }
    return text;
}

std::vector<SpeakerEvent> events(const std::string& described) {
    std::vector<SpeakerEvent> out;
    for (std::size_t at = 0; at < described.size();) {
        const std::size_t end = std::min(described.find(' ', at), described.size());
        const std::int64_t ms = std::stoll(described.substr(at + 1, end - at - 1));
        switch (described[at]) {
        case 'o':
            out.emplace_back(ScheduleOrigin{ms * NS_PER_MS});
            break;
        case 't':
            out.emplace_back(ToneChange{ms, 440});
            break;
        default:
            out.emplace_back(SoundStop{ms * NS_PER_MS});
        }
        at = end + 1;
    }
    return out;
}

// At 1000 ms of the steady clock, what a stream that starts then is given.
TEST(StandingSchedule, KeepsTheLastChangeDueAndThoseToCome) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"t10 t20", ""},                                     // no origin: no stream plays them
        {"o0 t100 t500 t2000 t3000", "o0 t500 t2000 t3000"}, // the last due, and the rest
        {"o0 t1000 t1001", "o0 t1000 t1001"},                // due on the instant
        {"o0 t2000", "o0 t2000"},                            // none due yet
        {"o0 t100 o500 t100 t900", "o500 t100 t900"},        // the origin it was given under
        {"o0 t100 t900 o2000 t100", "o0 t900 o2000 t100"},   // a later origin kept beside it
        {"o0 o200 o400", "o400"},
        {"o0 t100 t200 s1500", "o0 t200 s1500"}, // a stop stays
    };
    for (const auto& c : cases) {
        std::vector<SpeakerEvent> schedule = events(c.given);
        keepStandingSchedule(schedule, 1000 * NS_PER_MS);
        EXPECT_EQ(described(schedule), c.kept) << c.given;
    }
}

} // namespace
