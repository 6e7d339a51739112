// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/audio_track.h"

#include "sound/sound_format.h"
#include "video/ffmpeg_calls.h"

#include <cstring>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

// The sound's frames, where the encoder lets it be chosen: as many samples as an AAC frame
// holds, so that few pictures wait in the muxer for the sound of their time.
constexpr int SOUND_FRAME_SAMPLES = 1024;
constexpr std::int64_t AAC_BITS_PER_SECOND = 128'000;
constexpr std::int64_t OPUS_BITS_PER_SECOND = 96'000;

// The encoder's first sample format, or a float one where it takes one.
AVSampleFormat sampleFormatFor(const AVCodec& encoder) {
    AVSampleFormat chosen = encoder.sample_fmts ? encoder.sample_fmts[0] : AV_SAMPLE_FMT_FLT;
    for (const AVSampleFormat* format = encoder.sample_fmts;
         format && *format != AV_SAMPLE_FMT_NONE; ++format) {
        if (*format == AV_SAMPLE_FMT_FLT || *format == AV_SAMPLE_FMT_FLTP) {
            chosen = *format;
        }
    }
    return chosen;
}

} // namespace

AudioTrack::AudioTrack(const VideoFormat& format, Muxer& muxer)
    : muxer_(muxer), encoderName_(format.audioEncoder), packet_(made(av_packet_alloc())) {
    const AVCodec& encoder = encoderNamed(format.audioEncoder, format.extension);
    openEncoder(encoder, muxer.wantsGlobalHeader());
    frameSamples_ = codec_->frame_size > 0 ? codec_->frame_size : SOUND_FRAME_SAMPLES;
    // Matroska's demuxer takes the codec's delay (Opus's pre-skip) off every block's time,
    // but this muxer writes the encoder's times, which have it taken off already: the
    // blocks go in with the delay put back, so that the first sound after the pre-skip
    // plays at 0 with the first picture.
    const bool matroska = std::strcmp(format.muxerName, "webm") == 0 ||
                          std::strcmp(format.muxerName, "matroska") == 0;
    if (matroska) {
        ptsShift_ = codec_->initial_padding;
    }
    stream_ = &muxer_.addStream(*codec_);
    makeFrame();
    openResampler();
}

void AudioTrack::openEncoder(const AVCodec& encoder, bool globalHeader) {
    codec_.reset(made(avcodec_alloc_context3(&encoder)));
    AVCodecContext& codec = *codec_;
    codec.sample_rate = SAMPLE_RATE_HZ;
    codec.ch_layout = AV_CHANNEL_LAYOUT_MONO;
    codec.time_base = AVRational{1, SAMPLE_RATE_HZ};
    codec.sample_fmt = sampleFormatFor(encoder);
    // FLAC's frames would be 4,608 samples; AAC and Opus choose their own.
    codec.frame_size = SOUND_FRAME_SAMPLES;
    DictionaryPtr options;
    if (std::strcmp(encoderName_, "aac") == 0) {
        codec.bit_rate = AAC_BITS_PER_SECOND;
        putOption(options, "aac_coder", "fast");
    } else if (std::strcmp(encoderName_, "libopus") == 0) {
        codec.bit_rate = OPUS_BITS_PER_SECOND;
    }
    if (globalHeader) {
        codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    check(openCodec(codec, encoder, options),
          std::string("the ") + encoderName_ + " encoder refused 48 kHz mono");
}

void AudioTrack::makeFrame() {
    frame_.reset(made(av_frame_alloc()));
    frame_->format = codec_->sample_fmt;
    frame_->sample_rate = SAMPLE_RATE_HZ;
    frame_->nb_samples = frameSamples_;
    check(av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout), "sound frame");
    check(av_frame_get_buffer(frame_.get(), 0), "sound frame");
}

void AudioTrack::openResampler() {
    // An encoder of whole numbers gets the WAV file's samples.
    asPcm16_ = codec_->sample_fmt != AV_SAMPLE_FMT_FLT && codec_->sample_fmt != AV_SAMPLE_FMT_FLTP;
    SwrContext* resampler = nullptr;
    const int result = swr_alloc_set_opts2(
        &resampler, &codec_->ch_layout, codec_->sample_fmt, SAMPLE_RATE_HZ, &codec_->ch_layout,
        asPcm16_ ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT, SAMPLE_RATE_HZ, 0, nullptr);
    resampler_.reset(resampler);
    check(result, "sound conversion");
    check(swr_init(resampler_.get()), "sound conversion");
}

void AudioTrack::renderTo(std::int64_t sampleEnd) {
    const std::int64_t count = sampleEnd - speaker_.nextSample();
    if (count <= 0) {
        return;
    }
    const std::size_t start = sound_.size();
    sound_.resize(start + static_cast<std::size_t>(count));
    speaker_.render(std::span(sound_).subspan(start));
    std::size_t used = 0;
    const auto frameSamples = static_cast<std::size_t>(frameSamples_);
    for (; sound_.size() - used >= frameSamples; used += frameSamples) {
        encode(sound_.data() + used, frameSamples_);
    }
    sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(used));
}

void AudioTrack::encode(const float* samples, int count) {
    check(av_frame_make_writable(frame_.get()), "sound frame");
    frame_->nb_samples = count;
    const auto* input = reinterpret_cast<const std::uint8_t*>(samples);
    if (asPcm16_) {
        pcm_.resize(static_cast<std::size_t>(count));
        for (std::size_t n = 0; n < pcm_.size(); ++n) {
            pcm_[n] = pcm16(samples[n]);
        }
        input = reinterpret_cast<const std::uint8_t*>(pcm_.data());
    }
    check(swr_convert(resampler_.get(), frame_->data, count, &input, count), "sound conversion");
    frame_->pts = nextPts_;
    nextPts_ += count;
    check(avcodec_send_frame(codec_.get(), frame_.get()), std::string(encoderName_) + " encoding");
    drain();
}

void AudioTrack::finish(std::int64_t endMs) {
    const std::int64_t sampleCount = sampleAtMs(endMs);
    speaker_.change({sampleCount, 0});
    renderTo(sampleCount);
    if (!sound_.empty()) {
        const bool takesShortFrame =
            (codec_->codec->capabilities &
             (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
        if (!takesShortFrame) {
            sound_.resize(static_cast<std::size_t>(frameSamples_), 0.0F);
        }
        encode(sound_.data(), static_cast<int>(sound_.size()));
        sound_.clear();
    }
    check(avcodec_send_frame(codec_.get(), nullptr), std::string(encoderName_) + " encoding");
    drain();
}

void AudioTrack::drain() {
    while (receivePacket(*codec_, *packet_)) {
        packet_->pts += ptsShift_;
        packet_->dts += ptsShift_;
        av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        muxer_.write(*packet_);
    }
}
