// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_state.h"
#include "hosts/headless/headless_host.h"

#include <cstdint>

// One thing a run writes (a dump, an image, the tones, the sound, ...). It follows the run
// as it goes and writes into its file then, so that it keeps no more of the run than it
// needs, whatever the run's length.
class CaptureOutput {
public:
    virtual ~CaptureOutput() = default;

    // The screen that stood over the milliseconds from fromMs up to untilMs, not included:
    // from one show to the next one at a later time, and the last one on to the run's end,
    // endMs included.
    virtual void onScreen(const ScreenState& /*screen*/, std::int64_t /*fromMs*/,
                          std::int64_t /*untilMs*/) {}
    // A speaker change, in the order of the run.
    virtual void onTone(const ToneChange& /*tone*/) {}
    // The run ended at endMs: the rest of the content goes into the file.
    virtual void finish(std::int64_t endMs) = 0;
};
