// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "capture_output.h"
#include "cast/cast_recording.h"
#include "output_file.h"

#include <string>

// The run as an asciicast v2 terminal recording, an event written for each screen as the
// run goes.
class CastOutput final : public CaptureOutput {
public:
    explicit CastOutput(OutputFile& file);

    void onScreen(const ScreenState& screen, std::int64_t fromMs, std::int64_t untilMs) override;
    void finish(std::int64_t endMs) override;

private:
    OutputFile& file_;
    CastRecording recording_;
    std::string pending_; // events not yet written, a block at a time
};
