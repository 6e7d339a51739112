// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/video_encoder.h"

#include "sound/sound_format.h"
#include "video/audio_track.h"
#include "video/muxer.h"
#include "video/video_track.h"

#include <optional>

namespace {

class TrackEncoder final : public VideoEncoder {
public:
    TrackEncoder(const VideoFormat& format, const VideoSettings& settings,
                 const ScreenState& startup, int descriptor)
        : muxer_(format, descriptor), video_(format, settings, startup, muxer_) {
        if (format.audioEncoder) {
            audio_.emplace(format, muxer_);
        }
        muxer_.writeHeader();
    }

    void show(std::int64_t atMs, const ScreenState& screen) override {
        // Every change before atMs has come, so the sound is final up to the synthesiser's
        // delay before it. It goes first: the muxer holds each picture back until it has
        // the sound of its time, and a picture is far larger than the sound.
        if (audio_) {
            audio_->renderTo(sampleAtMs(atMs) - SquareWaveSynth::DELAY_SAMPLES);
        }
        video_.show(atMs, screen);
    }

    void tone(const ToneChange& change) override {
        if (audio_) {
            audio_->change({sampleAtMs(change.atMs), change.pitchHz});
        }
    }

    void finish(std::int64_t endMs) override {
        video_.finish(endMs);
        if (audio_) {
            audio_->finish(endMs);
        }
        muxer_.writeTrailer();
    }

    std::int64_t encodedMs() const override { return video_.encodedMs(); }

private:
    // Declared first: the tracks write into it to their end.
    Muxer muxer_;
    VideoTrack video_;
    std::optional<AudioTrack> audio_;
};

} // namespace

std::unique_ptr<VideoEncoder> openVideoEncoder(const VideoFormat& format,
                                               const VideoSettings& settings,
                                               const ScreenState& startup, int descriptor) {
    return std::make_unique<TrackEncoder>(format, settings, startup, descriptor);
}
