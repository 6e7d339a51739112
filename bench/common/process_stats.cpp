// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/process_stats.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Reads a process's costs from the text files under /proc and turns two such readings into rates.
// Processor time comes from the stat file by field position, while switches and peak memory come
// from the status files by key. A file that cannot be opened yields zero for its figure, so a
// sample of a process that has gone is not an error.
double cpuSecondsOf(const std::string& statPath) {
    std::ifstream stat(statPath);
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses, start with the state.
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    constexpr int USER_TIME_FIELD = 11; // counted from the state
    // Skips the state and the ten fields after it, leaving the stream at the user time, with the
    // system time next.
    for (int index = 0; index < USER_TIME_FIELD && fields >> field; ++index) {
    }
    unsigned long long userTicks = 0;
    unsigned long long systemTicks = 0;
    fields >> userTicks >> systemTicks;
    return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A number field of /proc/.../status, such as "voluntary_ctxt_switches:".
long long statusField(const std::filesystem::path& statusPath, std::string_view key) {
    std::ifstream status(statusPath);
    std::string line;
    while (std::getline(status, line)) {
        // Matching from the start of the line keeps "nonvoluntary_ctxt_switches:" from being taken
        // for the voluntary count.
        if (line.starts_with(key)) {
            return std::stoll(line.substr(key.size()));
        }
    }
    return 0;
}

long long voluntarySwitchesOf(const std::filesystem::path& statusPath) {
    return statusField(statusPath, "voluntary_ctxt_switches:");
}

} // namespace

ProcessSample sampleProcess(pid_t pid) {
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    ProcessSample sample;
    sample.cpuSeconds = cpuSecondsOf(process / "stat");
    sample.mainThreadWakeUps =
        voluntarySwitchesOf(process / "task" / std::to_string(pid) / "status");
    sample.peakResidentKiB = statusField(process / "status", "VmHWM:");
    std::error_code error;
    // With the error code, a task directory that cannot be opened gives an empty loop and not an
    // exception.
    for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
        sample.allThreadsWakeUps += voluntarySwitchesOf(task.path() / "status");
    }
    return sample;
}

WakeUpRates wakeUpRates(const ProcessSample& from, const ProcessSample& to, long long wallMs) {
    const double seconds = static_cast<double>(wallMs) / 1000.0;
    // For example, 300 wake-ups over 2000 ms give 150 a second; wallMs must not be zero.
    return {static_cast<double>(to.mainThreadWakeUps - from.mainThreadWakeUps) / seconds,
            static_cast<double>(to.allThreadsWakeUps - from.allThreadsWakeUps) / seconds};
}
