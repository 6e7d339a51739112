// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// The schedule time at which a show that no key reaches has shown its scroll message
// whole once: a key then ends it as the first pass's last frame is over, before the second
// pass enters. Found by running the show once on the headless host, in virtual time
// (about a millisecond); neither the picture nor the time of day moves it.
std::int64_t unattendedShowEndMs();
