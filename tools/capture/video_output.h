// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "capture_output.h"
#include "output_file.h"
#include "progress_bar.h"
#include "run_length.h"
#include "video/video_encoder.h"

#include <memory>

// The run as a video file with its sound, encoded as the run goes.
class VideoOutput final : public CaptureOutput {
public:
    // Opens the encoders on the file: throws OutputError when this FFmpeg cannot make the
    // format or the settings, before the run. length is how long the run is to last, for
    // the progress bar.
    VideoOutput(OutputFile& file, const VideoFormat& format, const VideoSettings& settings,
                const ScreenState& startup, RunLength length);

    void onScreen(const ScreenState& screen, std::int64_t fromMs, std::int64_t untilMs) override;
    void onTone(const ToneChange& tone) override;
    void finish(std::int64_t endMs) override;

private:
    // Throws the OutputError that says what failed.
    [[noreturn]] void fail(const VideoError& error) const;

    OutputFile& file_;
    std::unique_ptr<VideoEncoder> encoder_;
    ProgressBar progress_;
};
