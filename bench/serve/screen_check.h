// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/color_sequences.h"
#include "hosts/terminal/terminal_size.h"
#include "measure/shown_screens.h"
#include "serve/viewer_record.h"

#include <array>
#include <cstdint>
#include <vector>

// The screens a viewer of that picture sees from the show's start to untilMs, by the
// headless host: each screen that differs from the one before, at the time it is shown.
std::vector<ShownScreen> expectedScreens(int picture, std::int64_t untilMs);

// Both pictures' screens: the server chooses by its time of day, which the viewer does
// not know.
struct ExpectedShows {
    std::array<std::vector<ShownScreen>, 2> byPicture;
};
ExpectedShows expectedShows(std::int64_t untilMs);

struct SampleCheck {
    bool exact = false;
    int picture = 0;                 // the one whose screens it showed; 0 when neither
    std::size_t frames = 0;          // the frames replayed and compared
    std::size_t firstWrongFrame = 0; // where not exact, by the picture that held longer
};

// Replays what a sampled viewer was sent into libvterm and compares the terminal after
// each frame with the headless screens in order: each frame must show one of them, the
// first or a later one than the frame before (a server may skip to the newest screen),
// every cell, colour and the cursor.
SampleCheck checkShown(const ViewerRecord& viewer, const ExpectedShows& expected, ColorMode mode,
                       TerminalSize size);
