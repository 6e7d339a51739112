// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_state.h"
#include "hosts/terminal/frame_writer.h"

#include <cstdint>
#include <string>

// The run as an asciicast v2 terminal recording: a header line, then one output event a
// line for each screen the viewer sees, at its millisecond, made by the terminal front
// end's own frame writer for an 80 x 25 terminal in 24-bit colour.
class CastRecording {
public:
    CastRecording() : writer_(ColorMode::TrueColor) {}

    // The recording's first line: its size, and the VGA's 16 colours as its theme, in
    // the ANSI order the format takes them in.
    static std::string header();
    // The event line that brings the terminal to the screen shown from fromMs on (times
    // in order); empty when the terminal would show no change.
    std::string screenFrom(std::int64_t fromMs, const ScreenState& screen);
    // The event at the run's end: the recording lasts as long as the run (and its sound),
    // and leaves the player's terminal with its cursor and colours as the terminal front
    // end leaves a terminal.
    static std::string end(std::int64_t endMs);

private:
    FrameWriter writer_;
};
