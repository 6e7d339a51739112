// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/live_playback.h"

#include <cstdint>
#include <vector>

// Cuts the speaker's events, in the order they came, down to what a stream that starts at
// steady time nowNs needs to join the schedule where it stands: the last change whose time
// has come (which takes effect at once) and every one still to come, each after the
// origin it was given under. Changes before the first origin, which no stream would play,
// go too, and so does an origin that another follows with no change between. Stops stay.
void keepStandingSchedule(std::vector<SpeakerEvent>& events, std::int64_t nowNs);
