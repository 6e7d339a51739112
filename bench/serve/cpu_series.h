// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/server_cost.h"

#include <condition_variable>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

// The server's processor time read from /proc every 50 ms on a thread of its own, from
// construction until stop().
class CpuSeries {
public:
    explicit CpuSeries(pid_t process);
    ~CpuSeries();
    CpuSeries(const CpuSeries&) = delete;
    CpuSeries& operator=(const CpuSeries&) = delete;

    // Takes a last sample and returns them all; the thread is done.
    std::vector<CpuSample> stop();

private:
    void record();

    pid_t process_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<CpuSample> samples_;
    std::thread sampler_;
};
