// SPDX-License-Identifier: GPL-2.0-or-later
#include "video_output.h"

#include "build_info.h"
#include "command_line/program_output.h"
#include "long_video.h"
#include "video_module_loader.h"

#include <optional>

// Passes the run's screens and tones to an encoder that writes through the output file's
// descriptor. The constructor turns down a run that is too long, then opens the encoder; finish
// completes the video. A VideoError from opening, showing or finishing goes through fail, which
// reports it against the file.
VideoOutput::VideoOutput(OutputFile& file, const VideoFormat& format, const VideoSettings& settings,
                         const ScreenState& startup, RunLength length)
    : file_(file), progress_(length) {
    // Before FFmpeg is loaded: a run that cannot be written is refused at once.
    refuseTooLongVideo(file.path(), format, settings, length);
    if (const std::optional<std::string> note = longVideoNote(format, settings, length)) {
        sayLine(CAPTURE_PROGRAM, *note);
    }
    try {
        encoder_ = openVideoModuleEncoder(format, settings, startup, file.descriptor());
    } catch (const VideoError& error) {
        fail(error);
    }
}

void VideoOutput::fail(const VideoError& error) const {
    // A nonzero fileErrno is a system error on the file, so the file reports it.
    if (error.fileErrno != 0) {
        file_.failWrite(error.fileErrno);
    }
    throw OutputError(file_.path(), error.what());
}

void VideoOutput::onScreen(const ScreenState& screen, std::int64_t fromMs, std::int64_t) {
    try {
        // Only the start is passed on: the next screen's start, or finish, tells how long this one
        // stood.
        encoder_->show(fromMs, screen);
    } catch (const VideoError& error) {
        fail(error);
    }
    progress_.update(encoder_->encodedMs());
}

void VideoOutput::onTone(const ToneChange& tone) {
    encoder_->tone(tone);
}

void VideoOutput::finish(std::int64_t endMs) {
    // Cleared before encoding ends, so that an error message does not land on the bar's line.
    progress_.clear();
    try {
        encoder_->finish(endMs);
    } catch (const VideoError& error) {
        fail(error);
    }
}
