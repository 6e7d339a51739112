// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "video/video_encoder.h"

// The video encoder is a module of its own, which the capture tool loads only for a run
// that asks for a video: FFmpeg's libraries, and the hundred and more they bring, are then
// neither loaded nor needed by a run that writes dumps, images, sound or a recording.
//
// The module's one entry: openVideoEncoder, whose encoder the caller owns; throws
// VideoError as openVideoEncoder does.
extern "C" [[gnu::visibility("default")]] VideoEncoder*
introOpenVideoEncoder(const VideoFormat& format, const VideoSettings& settings,
                      const ScreenState& startup, int descriptor);
using OpenVideoEncoder = decltype(&introOpenVideoEncoder);
inline constexpr const char* OPEN_VIDEO_ENCODER_SYMBOL = "introOpenVideoEncoder";
