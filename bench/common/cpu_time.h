// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <sys/resource.h>

// The processor time a finished child took, user and system, in seconds.
inline double cpuSeconds(const rusage& usage) {
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
