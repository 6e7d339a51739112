// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/video_module.h"

extern "C" __attribute__((visibility("default"))) VideoEncoder*
introOpenVideoEncoder(const VideoFormat& format, const VideoSettings& settings,
                      const ScreenState& startup, int descriptor) {
    // release() gives up ownership without destroying the encoder, so the caller must delete it
    // through VideoEncoder's virtual destructor.
    return openVideoEncoder(format, settings, startup, descriptor).release();
}
