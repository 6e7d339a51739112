// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/video_encoder.h"

#include "sound/sound_format.h"
#include "video/audio_track.h"
#include "video/muxer.h"
#include "video/video_track.h"

#include <optional>

struct VideoEncoder::Streams {
    Streams(const VideoFormat& format, const VideoSettings& settings, const ScreenState& startup,
            int descriptor)
        : muxer(format, descriptor), video(format, settings, startup, muxer) {
        if (format.audioEncoder) {
            audio.emplace(format, muxer);
        }
        muxer.writeHeader();
    }

    // Declared first: the tracks write into it to their end.
    Muxer muxer;
    VideoTrack video;
    std::optional<AudioTrack> audio;
};

VideoEncoder::VideoEncoder(const VideoFormat& format, const VideoSettings& settings,
                           const ScreenState& startup, int descriptor)
    : streams_(std::make_unique<Streams>(format, settings, startup, descriptor)) {}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::show(std::int64_t atMs, const ScreenState& screen) {
    // Every change before atMs has come, so the sound is final up to the synthesiser's
    // delay before it. It goes first: the muxer holds each picture back until it has the
    // sound of its time, and a picture is far larger than the sound.
    if (streams_->audio) {
        streams_->audio->renderTo(sampleAtMs(atMs) - SquareWaveSynth::DELAY_SAMPLES);
    }
    streams_->video.show(atMs, screen);
}

void VideoEncoder::tone(const ToneChange& change) {
    if (streams_->audio) {
        streams_->audio->change({sampleAtMs(change.atMs), change.pitchHz});
    }
}

void VideoEncoder::finish(std::int64_t endMs) {
    streams_->video.finish(endMs);
    if (streams_->audio) {
        streams_->audio->finish(endMs);
    }
    streams_->muxer.writeTrailer();
}

std::int64_t VideoEncoder::encodedMs() const {
    return streams_->video.encodedMs();
}
