// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_state.h"
#include "video/ffmpeg_objects.h"
#include "video/frame_clock.h"
#include "video/frame_painter.h"
#include "video/muxer.h"
#include "video/video_encoder.h"

#include <cstdint>
#include <optional>

// The picture of a video file: the screens encoded as frames, at a fixed rate (frame k
// holds the screen as it stood at k / fps seconds) or, where the format takes it, each
// screen a frame of its own from the millisecond it is shown.
class VideoTrack {
public:
    // Opens the encoder and adds its stream to the muxer, which outlives the track;
    // throws VideoError.
    VideoTrack(const VideoFormat& format, const VideoSettings& settings, const ScreenState& startup,
               Muxer& muxer);

    // The frames before atMs go out with the screen that stood then; `screen` stands from
    // atMs on.
    void show(std::int64_t atMs, const ScreenState& screen);
    // The frames up to endMs, the run's end, and whatever the encoder still holds.
    void finish(std::int64_t endMs);
    // How far into the run the frames given to the encoder have come.
    std::int64_t encodedMs() const;

private:
    void openEncoder(const AVCodec& encoder, const VideoSettings& settings, bool globalHeader);
    void addStream();
    void makeFrame(int scale);
    void emitFramesBefore(std::int64_t atMs);
    void emitFrame(std::int64_t ticks);
    void drain();
    void writeHeld(std::int64_t nextPts);

    Muxer& muxer_;
    VideoFormat format_;
    int fps_;
    bool fixedRate_;
    // Frames of a screen that has not changed are left out where the container carries
    // each frame's duration.
    bool skipRepeats_;
    AVPixelFormat pixels_;
    CodecContextPtr codec_;
    AVStream* stream_ = nullptr; // the muxer's
    FramePtr frame_;
    PacketPtr packet_;
    // An encoder that gives each packet out at once has its packets held until the next
    // one, whose time is the held one's end.
    bool holdsPackets_ = false;
    PacketPtr held_;
    std::optional<FramePainter> painter_;
    std::optional<FrameClock> clock_;
    std::int64_t nextFrame_ = 0;
    ScreenState current_;
    std::int64_t currentFromMs_ = 0;
    bool framePainted_ = false; // the frame holds the current screen
    bool anyFrameSent_ = false;
    std::int64_t lastSentTicks_ = 0;
};
