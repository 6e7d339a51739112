// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "capture_output.h"
#include "console/console_host.h"
#include "run_length.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct CaptureRequest {
    std::optional<std::int64_t> untilMs;
    std::vector<std::int64_t> keyAtMs;
    std::uint8_t keyCode = ' ';
    std::vector<std::int64_t> breakAtMs;
    TimeOfDay timeOfDay;
    std::optional<int> picture;
};

struct RunEnd {
    bool programEnded = false; // otherwise the run was stopped at untilMs
    int exitCode = 0;
    std::int64_t endMs = 0;
};

// The soonest the run can end: the intro runs until a key or Ctrl-Break, or until the run
// is stopped.
std::int64_t earliestEndMs(const CaptureRequest& request);

// The run's length before it starts: exact where no key or Ctrl-Break comes before --until,
// and where one does, found by running the show once without outputs if the first of them
// is within an hour; otherwise the bound it is running to.
RunLength expectedLength(const CaptureRequest& request);

// Runs the intro on a headless host in virtual time, handing each output the run as it
// goes. The outputs are not finished: that is the caller's, with the end returned.
RunEnd runCapture(const CaptureRequest& request, std::span<CaptureOutput* const> outputs);
