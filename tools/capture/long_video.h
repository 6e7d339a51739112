// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "run_length.h"
#include "video/video_encoder.h"

#include <optional>
#include <string>

// A video's length told and checked before its run, which for a long one takes hours and
// a disk's worth of space.

// Throws OutputError where the run is longer than the video's format can hold.
void refuseTooLongVideo(const std::string& path, const VideoFormat& format,
                        const VideoSettings& settings, const RunLength& length);

// The line that says how long the video will be and about how large, where it is past an
// hour; none for a shorter one.
std::optional<std::string> longVideoNote(const VideoFormat& format, const VideoSettings& settings,
                                         const RunLength& length);
