// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/cpu_series.h"

#include "common/process_stats.h"
#include "serve/steady_ns.h"

#include <chrono>

namespace {

// Collects timed readings on a background thread; stopping wakes it from its wait, joins it and
// returns what it gathered.
constexpr auto SAMPLE_EVERY = std::chrono::milliseconds(50);

} // namespace

// sampler_ is the last member declared, so the mutex, flag and samples exist before its thread
// uses them.
CpuSeries::CpuSeries(pid_t process) : process_(process), sampler_([this] { record(); }) {}

CpuSeries::~CpuSeries() {
    stop();
}

void CpuSeries::record() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Unlocked while /proc is read, so stop() need not wait for that to set the flag.
        lock.unlock();
        const CpuSample sample{steadyNs(), sampleProcess(process_).cpuSeconds};
        lock.lock();
        samples_.push_back(sample);
        wake_.wait_for(lock, SAMPLE_EVERY, [this] { return stopping_; });
    }
    samples_.push_back({steadyNs(), sampleProcess(process_).cpuSeconds});
}

std::vector<CpuSample> CpuSeries::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (sampler_.joinable()) {
        sampler_.join();
    }
    return samples_;
}
