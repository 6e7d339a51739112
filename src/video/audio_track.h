// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/speaker_renderer.h"
#include "video/ffmpeg_objects.h"
#include "video/muxer.h"
#include "video/video_format.h"

#include <cstdint>
#include <vector>

// The sound of a video file: the speaker's square wave at 48 kHz from the run's start,
// rendered as the changes come and encoded a whole encoder frame at a time.
class AudioTrack {
public:
    // Opens the format's sound encoder and adds its stream to the muxer, which outlives
    // the track; throws VideoError.
    AudioTrack(const VideoFormat& format, Muxer& muxer);

    // Changes come in order of their samples, while their samples are still open.
    void change(SampleToneChange toneChange) { speaker_.change(toneChange); }
    // Renders and encodes the sound up to sampleEnd, not included, as far as it makes
    // whole frames; the rest waits for more.
    void renderTo(std::int64_t sampleEnd);
    // The sound up to the run's end at endMs, the last frame short or filled with
    // silence, and whatever the encoder still holds.
    void finish(std::int64_t endMs);

private:
    void openEncoder(const AVCodec& encoder, bool globalHeader);
    void makeFrame();
    void openResampler();
    void encode(const float* samples, int count);
    void drain();

    Muxer& muxer_;
    const char* encoderName_;
    CodecContextPtr codec_;
    AVStream* stream_ = nullptr; // the muxer's
    FramePtr frame_;
    PacketPtr packet_;
    ResamplerPtr resampler_;
    SpeakerRenderer speaker_;
    std::vector<float> sound_; // rendered, not yet a whole frame of the encoder
    std::int64_t nextPts_ = 0;
    int frameSamples_ = 0;
    bool asPcm16_ = false; // the encoder takes whole numbers
    std::vector<std::int16_t> pcm_;
    // Added to the encoder's packet times: see the constructor.
    std::int64_t ptsShift_ = 0;
};
