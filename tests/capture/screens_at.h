// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "capture_run.h"
#include "screen_at_time.h"

#include <memory>
#include <vector>

struct ScreensAt {
    RunEnd end;
    std::vector<ScreenState> screens; // one for each time asked for, in that order
};

// Runs the capture and takes the screen at each of the times, as the dumps take them.
inline ScreensAt screensAt(const CaptureRequest& request, const std::vector<std::int64_t>& atMs) {
    ScreensAt result;
    result.screens.resize(atMs.size());
    std::vector<std::unique_ptr<ScreenAtTime>> takers;
    std::vector<CaptureOutput*> outputs;
    for (std::size_t index = 0; index < atMs.size(); ++index) {
        takers.push_back(std::make_unique<ScreenAtTime>(
            atMs[index], "screen",
            [&result, index](const ScreenState& screen) { result.screens[index] = screen; }));
        outputs.push_back(takers.back().get());
    }
    result.end = runCapture(request, outputs);
    for (CaptureOutput* output : outputs) {
        output->finish(result.end.endMs);
    }
    return result;
}
