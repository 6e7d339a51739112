// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/viewer_record.h"

#include <cstdint>
#include <vector>

// What the viewers saw, over the run; times in milliseconds.
struct LoadFigures {
    int viewers = 0;
    int watched = 0; // closed by the generator at their time, shown at least one screen
    int refused = 0;
    int busy = 0;
    int cut = 0;
    int notServed = 0; // reading viewers (all but the stalled) that were not watched through
    int mostAtOnce = 0;
    double bytesPerSecondPerViewer = 0; // of the viewers that read everything
    double medianScrollerFrameBytes = 0;
    double latenessP50Ms = 0;
    double latenessP99Ms = 0;
    double worstPacePercent = 0; // the farthest a viewer's scroller ran from 80 ms a frame
    double firstScreenP99Ms = 0;
};

// Frames that arrive this long after the connect are the scroller's: its first frame's
// schedule time with a second for the negotiation and the connect.
std::int64_t scrollerStartMs(std::int64_t firstScrollerFrameMs);

// A frame's lateness is its arrival against the scroller's pace: each viewer's scroller
// frames are placed on a grid of 80 ms from its earliest, and a frame is as late as it
// stands past the grid point of the frame that stood earliest against it.
LoadFigures figuresOf(const std::vector<ViewerRecord>& viewers, std::int64_t scrollerFromMs);
