// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <sys/types.h>

// What a running process has cost so far, read from /proc: the processor time of all its
// threads, in seconds (to the kernel's clock tick), and its voluntary context switches, the
// times a thread went to sleep and was woken again.
struct ProcessSample {
    double cpuSeconds = 0;
    long long mainThreadWakeUps = 0;
    long long allThreadsWakeUps = 0; // of the threads alive now
    // The most memory resident at once since the program was started (VmHWM): the
    // rusage of a child counts what the process held before it exec'ed the program too.
    long long peakResidentKiB = 0;
};

ProcessSample sampleProcess(pid_t pid);

// Per second of wallMs, between two samples.
struct WakeUpRates {
    double mainThread;
    double allThreads;
};
WakeUpRates wakeUpRates(const ProcessSample& from, const ProcessSample& to, long long wallMs);
