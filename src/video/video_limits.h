// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "video/video_encoder.h"
#include "video/video_format.h"

#include <cstdint>
#include <optional>
#include <string>

// The longest video a format holds at some settings, and why no longer.
struct VideoLimit {
    std::int64_t longestMs;
    std::string reason; // what would break past it, for a message
};

// None where the format holds a run of any length the tool takes.
std::optional<VideoLimit> videoLimit(const VideoFormat& format, const VideoSettings& settings);

// About how many bytes a second of video takes at these settings, as the show's scroller
// measured: all but the first half minute of a long run is the scroller.
double videoBytesPerSecond(const VideoFormat& format, const VideoSettings& settings);
