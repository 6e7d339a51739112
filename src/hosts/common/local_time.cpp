// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/local_time.h"

#include <ctime>

TimeOfDay localTimeOfDay() {
    timespec now{};
    // Ignored: the real-time clock is always there, and a time localtime_r cannot break
    // down stays midnight, which seeds the random numbers as well as any other.
    static_cast<void>(clock_gettime(CLOCK_REALTIME, &now));
    std::tm local{};
    static_cast<void>(localtime_r(&now.tv_sec, &local));
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                     static_cast<int>(now.tv_nsec / 10'000'000)};
}
