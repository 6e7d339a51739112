// SPDX-License-Identifier: GPL-2.0-or-later
#include "video_module_loader.h"

#include "program_module.h"
#include "video/video_module.h"

// Loads the encoder's module at run time, finds its entry by symbol name and calls it to make the
// encoder; a failed load or lookup becomes a VideoError.
std::unique_ptr<VideoEncoder> openVideoModuleEncoder(const VideoFormat& format,
                                                     const VideoSettings& settings,
                                                     const ScreenState& startup, int descriptor) {
    const ProgramModule module = loadProgramModule(INTRO_VIDEO_MODULE);
    if (module.handle == nullptr) {
        throw VideoError("cannot load the video encoder (" + module.whyNot + ")");
    }
    // Nothing checks the entry's signature: module and program must agree on the OpenVideoEncoder
    // type.
    const auto open = reinterpret_cast<OpenVideoEncoder>(module.entry(OPEN_VIDEO_ENCODER_SYMBOL));
    if (open == nullptr) {
        throw VideoError("cannot load the video encoder (no entry in its module)");
    }
    // The caller owns the encoder from here on.
    return std::unique_ptr<VideoEncoder>(open(format, settings, startup, descriptor));
}
