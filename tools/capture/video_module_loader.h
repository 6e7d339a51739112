// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "video/video_encoder.h"

#include <memory>

// Loads the video module (see video/video_module.h), from beside the program or,
// installed, from the program's library folder, and opens an encoder with it. Throws
// VideoError when the module or the libraries it needs cannot be loaded, and as
// openVideoEncoder does. The module stays loaded for the rest of the process.
std::unique_ptr<VideoEncoder> openVideoModuleEncoder(const VideoFormat& format,
                                                     const VideoSettings& settings,
                                                     const ScreenState& startup, int descriptor);
