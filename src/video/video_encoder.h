// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_state.h"
#include "console/user_error.h"
#include "sound/tone_change.h"
#include "video/video_format.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct VideoSettings {
    int scale = 2;          // each screen pixel a square of scale x scale
    std::optional<int> fps; // the format's own default when absent
};

// A video file that cannot be made (an encoder this FFmpeg lacks, a write that failed),
// with the one line that says why.
struct VideoError : UserError {
    explicit VideoError(const std::string& reason, int writeErrno = 0)
        : UserError(reason), fileErrno(writeErrno) {}

    // Where a write into the file failed, its errno (reason is what it means); 0 otherwise.
    int fileErrno;
};

// Encodes a run into a video file as it goes: the screens in the order they are shown and
// the speaker's changes in the order they are made, each handed over as soon as it
// happens, so nothing of the run is kept but the screen that stands now.
//
// The picture is the 720 x 400 VGA image, scaled, with the pixel aspect that shows it at
// 4:3. At a fixed rate, frame k holds the screen as it stood at k / fps seconds: after
// every show at or before that time. The sound is the speaker's square wave at 48 kHz from
// the run's start, so the streams start together at 0.
//
// An interface, so that a program can have it from the video module (video_module.h)
// without linking FFmpeg.
class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;

    // The screen from atMs on; shows come in order of time, and a later one at the same
    // millisecond replaces the one before.
    virtual void show(std::int64_t atMs, const ScreenState& screen) = 0;
    // Speaker changes come in order of time, none before the last show's time.
    virtual void tone(const ToneChange& change) = 0;
    // The run ended at endMs: encodes what is left and completes the file. Throws
    // VideoError.
    virtual void finish(std::int64_t endMs) = 0;

    // How far into the run the encoded picture has come.
    virtual std::int64_t encodedMs() const = 0;
};

// Opens the encoders and writes the container's start into `descriptor`, a regular file
// open for reading and writing. Throws VideoError when this FFmpeg lacks an encoder or the
// settings cannot be encoded, so that it is found before the run.
std::unique_ptr<VideoEncoder> openVideoEncoder(const VideoFormat& format,
                                               const VideoSettings& settings,
                                               const ScreenState& startup, int descriptor);
