// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/video_track.h"

#include "console/changed_cells.h"
#include "render/screen_image.h"
#include "video/ffmpeg_calls.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// 720 x 400 pixels shown at 4:3: each pixel 20/27 as wide as it is high.
constexpr AVRational PIXEL_ASPECT{20, 27};
static_assert(SCREEN_WIDTH_PX * 20 * 3 == SCREEN_HEIGHT_PX * 27 * 4);
// A GIF counts its delays in hundredths of a second; a file of every screen at its own
// millisecond counts in milliseconds.
constexpr int GIF_TICKS_PER_SECOND = 100;
constexpr int MS_TICKS_PER_SECOND = 1000;
constexpr int X264_THREADS = 6;

AVPixelFormat pictureFormat(const VideoFormat& format, int scale) {
    if (format.palette) {
        return AV_PIX_FMT_PAL8;
    }
    if (std::strcmp(format.videoEncoder, "ffv1") == 0) {
        return AV_PIX_FMT_BGR0;
    }
    // At an odd scale a 4:2:0 chroma sample would straddle two screen pixels.
    return scale % 2 == 0 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
}

// The VGA's colours are sRGB values; the YUV formats carry them in BT.709's matrix.
void tagColours(AVCodecContext& codec) {
    if (codec.pix_fmt == AV_PIX_FMT_YUV420P || codec.pix_fmt == AV_PIX_FMT_YUV444P) {
        codec.color_range = AVCOL_RANGE_MPEG;
        codec.colorspace = AVCOL_SPC_BT709;
    } else if (codec.pix_fmt == AV_PIX_FMT_BGR0) {
        codec.color_range = AVCOL_RANGE_JPEG;
        codec.colorspace = AVCOL_SPC_RGB;
    } else {
        return;
    }
    codec.color_primaries = AVCOL_PRI_BT709;
    codec.color_trc = AVCOL_TRC_IEC61966_2_1;
}

// Each encoder's settings for a picture of few colours and fewer changes, encoded as the
// run goes.
DictionaryPtr encoderOptions(const char* encoderName, AVCodecContext& codec) {
    DictionaryPtr options;
    if (std::strcmp(encoderName, "libx264") == 0) {
        putOption(options, "preset", "ultrafast");
        // x264's own choice, one and a half threads a core, spends more of its time handing
        // frames between them than encoding at this size: a few threads go faster.
        codec.thread_count = X264_THREADS;
        // A constant quantiser needs none of the look-ahead's analysis of each frame, and
        // the frames go to the encoding threads without waiting for it.
        putOption(options, "qp", "20");
        putOption(options, "x264-params", "sync-lookahead=0");
    } else if (std::strcmp(encoderName, "libvpx-vp9") == 0) {
        putOption(options, "deadline", "realtime");
        putOption(options, "cpu-used", "8");
        putOption(options, "row-mt", "1");
        putOption(options, "crf", "24");
        putOption(options, "b", "0");
        // No frames held for looking ahead: each one is encoded as it comes.
        putOption(options, "lag-in-frames", "0");
    } else if (std::strcmp(encoderName, "ffv1") == 0) {
        putOption(options, "level", "3");
        putOption(options, "slices", "16");
    }
    return options;
}

} // namespace

VideoTrack::VideoTrack(const VideoFormat& format, const VideoSettings& settings,
                       const ScreenState& startup, Muxer& muxer)
    : muxer_(muxer), format_(format), fps_(settings.fps.value_or(format.defaultFps)),
      fixedRate_(format.fixedRate || settings.fps.has_value()),
      skipRepeats_(format.palette || !fixedRate_), pixels_(pictureFormat(format, settings.scale)),
      packet_(made(av_packet_alloc())), held_(made(av_packet_alloc())), current_(startup) {
    const AVCodec& encoder = encoderNamed(format.videoEncoder, format.extension);
    openEncoder(encoder, settings, muxer.wantsGlobalHeader());
    holdsPackets_ = (encoder.capabilities & AV_CODEC_CAP_DELAY) == 0;
    addStream();
    makeFrame(settings.scale);
}

void VideoTrack::openEncoder(const AVCodec& encoder, const VideoSettings& settings,
                             bool globalHeader) {
    codec_.reset(made(avcodec_alloc_context3(&encoder)));
    AVCodecContext& codec = *codec_;
    codec.width = SCREEN_WIDTH_PX * settings.scale;
    codec.height = SCREEN_HEIGHT_PX * settings.scale;
    codec.pix_fmt = pixels_;
    codec.sample_aspect_ratio = PIXEL_ASPECT;
    codec.thread_count = 0;
    if (format_.palette) {
        codec.time_base = AVRational{1, GIF_TICKS_PER_SECOND};
    } else if (fixedRate_) {
        codec.time_base = AVRational{1, fps_};
    } else {
        codec.time_base = AVRational{1, MS_TICKS_PER_SECOND};
    }
    if (fixedRate_) {
        codec.framerate = AVRational{fps_, 1};
        clock_.emplace(fps_, codec.time_base.den);
    }
    tagColours(codec);
    if (globalHeader) {
        codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    DictionaryPtr options = encoderOptions(format_.videoEncoder, codec);
    check(openCodec(codec, encoder, options),
          std::string("the ") + format_.videoEncoder + " encoder refused " +
              std::to_string(codec.width) + " x " + std::to_string(codec.height));
}

void VideoTrack::addStream() {
    stream_ = &muxer_.addStream(*codec_);
    stream_->sample_aspect_ratio = PIXEL_ASPECT;
    if (fixedRate_) {
        stream_->avg_frame_rate = codec_->framerate;
    }
}

void VideoTrack::makeFrame(int scale) {
    frame_.reset(made(av_frame_alloc()));
    frame_->format = pixels_;
    frame_->width = codec_->width;
    frame_->height = codec_->height;
    frame_->sample_aspect_ratio = PIXEL_ASPECT;
    check(av_frame_get_buffer(frame_.get(), 0), "video frame");
    painter_.emplace(pixels_, scale);
}

void VideoTrack::show(std::int64_t atMs, const ScreenState& screen) {
    emitFramesBefore(atMs);
    if (!looksTheSame(screen, current_)) {
        current_ = screen;
        framePainted_ = false;
    }
    currentFromMs_ = atMs;
}

void VideoTrack::emitFramesBefore(std::int64_t atMs) {
    if (clock_) {
        while (!clock_->reached(atMs, clock_->ticksOf(nextFrame_))) {
            emitFrame(clock_->ticksOf(nextFrame_));
            ++nextFrame_;
        }
    } else if (atMs > currentFromMs_) {
        emitFrame(currentFromMs_);
    }
}

void VideoTrack::emitFrame(std::int64_t ticks) {
    if (framePainted_ && anyFrameSent_ && skipRepeats_) {
        return;
    }
    if (!framePainted_) {
        check(av_frame_make_writable(frame_.get()), "video frame");
        painter_->paint(renderScreen(current_), *frame_);
        framePainted_ = true;
    }
    frame_->pts = ticks;
    check(avcodec_send_frame(codec_.get(), frame_.get()),
          std::string(format_.videoEncoder) + " encoding");
    anyFrameSent_ = true;
    lastSentTicks_ = ticks;
    drain();
}

void VideoTrack::finish(std::int64_t endMs) {
    emitFramesBefore(endMs);
    if (!anyFrameSent_) {
        emitFrame(clock_ ? 0 : currentFromMs_);
    }
    check(avcodec_send_frame(codec_.get(), nullptr),
          std::string(format_.videoEncoder) + " encoding");
    drain();
    const std::int64_t endTicks = av_rescale_q(endMs, AVRational{1, 1000}, stream_->time_base);
    if (held_->data) {
        writeHeld(std::max(endTicks, held_->pts + 1));
    }
    if (format_.palette) {
        // The GIF muxer's delay after the last frame, in hundredths: to the run's end.
        muxer_.setOption("final_delay", std::max<std::int64_t>(1, endTicks - lastSentTicks_));
    }
}

void VideoTrack::drain() {
    while (receivePacket(*codec_, *packet_)) {
        av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        if (holdsPackets_) {
            writeHeld(packet_->pts);
            av_packet_move_ref(held_.get(), packet_.get());
        } else {
            muxer_.write(*packet_);
        }
    }
}

void VideoTrack::writeHeld(std::int64_t nextPts) {
    if (!held_->data) {
        return;
    }
    held_->duration = nextPts - held_->pts;
    muxer_.write(*held_);
}

std::int64_t VideoTrack::encodedMs() const {
    if (clock_) {
        return clock_->ticksOf(nextFrame_) * 1000 / codec_->time_base.den;
    }
    return currentFromMs_;
}
