// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/video_encoder.h"

#include "console/changed_cells.h"
#include "render/screen_image.h"
#include "sound/sound_format.h"
#include "sound/speaker_renderer.h"
#include "video/descriptor_io.h"
#include "video/frame_clock.h"
#include "video/frame_painter.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// 720 x 400 pixels shown at 4:3: each pixel 20/27 as wide as it is high.
constexpr AVRational PIXEL_ASPECT{20, 27};
static_assert(SCREEN_WIDTH_PX * 20 * 3 == SCREEN_HEIGHT_PX * 27 * 4);
// A GIF counts its delays in hundredths of a second; a file of every screen at its own
// millisecond counts in milliseconds.
constexpr int GIF_TICKS_PER_SECOND = 100;
constexpr int MS_TICKS_PER_SECOND = 1000;
// The sound's frames, where the encoder lets it be chosen: as many samples as an AAC frame
// holds, so that few pictures wait in the muxer for the sound of their time.
constexpr int SOUND_FRAME_SAMPLES = 1024;
constexpr std::int64_t AAC_BITS_PER_SECOND = 128'000;
constexpr int X264_THREADS = 6;
constexpr std::int64_t OPUS_BITS_PER_SECOND = 96'000;

std::string describe(int error) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(error, text.data(), text.size());
    return text.data();
}

void check(int result, const std::string& what) {
    if (result < 0) {
        throw VideoError(what + ": " + describe(result));
    }
}

template <typename T>
T* made(T* pointer) {
    if (!pointer) {
        throw VideoError("out of memory");
    }
    return pointer;
}

const AVCodec* encoderNamed(const char* name, const VideoFormat& format) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        throw VideoError(std::string("this FFmpeg has no ") + name + " encoder, which " +
                         format.extension + " needs");
    }
    return codec;
}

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

} // namespace

struct VideoEncoder::Streams {
    Streams(const VideoFormat& format, const VideoSettings& settings, const ScreenState& startup,
            int descriptor);
    ~Streams();

    void open();
    void openVideo();
    void openAudio();
    void show(std::int64_t atMs, const ScreenState& screen);
    void emitFramesBefore(std::int64_t atMs);
    void emitFrame(std::int64_t ticks);
    void renderSoundTo(std::int64_t sampleEnd);
    void encodeSound(const float* samples, int count);
    void finish(std::int64_t endMs);
    void drain(AVCodecContext* codec, AVStream* stream);
    void write(AVPacket* packet);
    void writeHeld(std::int64_t nextPts);
    [[noreturn]] void failWrite(int result);

    VideoFormat format;
    VideoSettings settings;
    int fps;
    bool fixedRate;
    // Frames of a screen that has not changed are left out where the container carries
    // each frame's duration.
    bool skipRepeats;
    DescriptorIo io;
    AVFormatContext* muxer = nullptr;
    AVPacket* packet = nullptr;

    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVFrame* frame = nullptr;
    std::unique_ptr<FramePainter> painter;
    std::optional<FrameClock> clock;
    std::int64_t nextFrame = 0;
    ScreenState current;
    std::int64_t currentFromMs = 0;
    bool framePainted = false; // the frame holds the current screen
    bool anyFrameSent = false;
    std::int64_t lastSentTicks = 0;
    // An encoder that gives each packet out at once has its packets held until the next
    // one, whose time is the held one's end.
    bool holdsPackets = false;
    AVPacket* held = nullptr;

    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* audioFrame = nullptr;
    SwrContext* resampler = nullptr;
    SpeakerRenderer speaker;
    std::vector<float> sound; // rendered, not yet a whole frame of the encoder
    std::int64_t soundPts = 0;
    int soundFrameSamples = 0;
    bool soundAsPcm16 = false;
    // Added to the sound encoder's packet times: see openAudio.
    std::int64_t soundPtsShift = 0;
    std::vector<std::int16_t> pcm;
};

VideoEncoder::Streams::Streams(const VideoFormat& videoFormat, const VideoSettings& videoSettings,
                               const ScreenState& startup, int descriptor)
    : format(videoFormat), settings(videoSettings),
      fps(videoSettings.fps.value_or(videoFormat.defaultFps)),
      fixedRate(videoFormat.fixedRate || videoSettings.fps.has_value()),
      skipRepeats(videoFormat.palette || !fixedRate), io(descriptor), current(startup) {}

// Apart from the constructor, so that what it made before a failure is freed by the
// destructor.
void VideoEncoder::Streams::open() {
    // FFmpeg's own notes (its encoders' statistics) are not for the user, and its errors
    // come back here as results, to be told in one line.
    av_log_set_level(AV_LOG_QUIET);
    check(avformat_alloc_output_context2(&muxer, nullptr, format.muxerName, nullptr),
          std::string("this FFmpeg cannot write ") + format.extension);
    io.attach(muxer);
    packet = made(av_packet_alloc());
    held = made(av_packet_alloc());
    openVideo();
    if (format.audioEncoder) {
        openAudio();
    }
    AVDictionary* options = nullptr;
    if (std::strcmp(format.muxerName, "mp4") == 0) {
        // The index first, so that a player can start before it has the whole file.
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    const int result = avformat_write_header(muxer, &options);
    av_dict_free(&options);
    if (result < 0) {
        failWrite(result);
    }
}

VideoEncoder::Streams::~Streams() {
    av_packet_free(&held);
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&audioFrame);
    swr_free(&resampler);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_free_context(muxer);
}

void VideoEncoder::Streams::openVideo() {
    const AVCodec* codec = encoderNamed(format.videoEncoder, format);
    const AVPixelFormat pixels = pictureFormat(format, settings.scale);
    video = made(avcodec_alloc_context3(codec));
    video->width = SCREEN_WIDTH_PX * settings.scale;
    video->height = SCREEN_HEIGHT_PX * settings.scale;
    video->pix_fmt = pixels;
    video->sample_aspect_ratio = PIXEL_ASPECT;
    video->thread_count = 0;
    if (format.palette) {
        video->time_base = AVRational{1, GIF_TICKS_PER_SECOND};
    } else if (fixedRate) {
        video->time_base = AVRational{1, fps};
    } else {
        video->time_base = AVRational{1, MS_TICKS_PER_SECOND};
    }
    if (fixedRate) {
        video->framerate = AVRational{fps, 1};
        clock.emplace(fps, video->time_base.den);
    }
    // The VGA's colours are sRGB values; the YUV formats carry them in BT.709's matrix.
    if (pixels == AV_PIX_FMT_YUV420P || pixels == AV_PIX_FMT_YUV444P) {
        video->color_range = AVCOL_RANGE_MPEG;
        video->colorspace = AVCOL_SPC_BT709;
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_IEC61966_2_1;
    } else if (pixels == AV_PIX_FMT_BGR0) {
        video->color_range = AVCOL_RANGE_JPEG;
        video->colorspace = AVCOL_SPC_RGB;
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_IEC61966_2_1;
    }
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER) {
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    if (std::strcmp(format.videoEncoder, "libx264") == 0) {
        av_dict_set(&options, "preset", "ultrafast", 0);
        // x264's own choice, one and a half threads a core, spends more of its time handing
        // frames between them than encoding at this size: a few threads go faster.
        video->thread_count = X264_THREADS;
        // A constant quantiser needs none of the look-ahead's analysis of each frame, and
        // the frames go to the encoding threads without waiting for it.
        av_dict_set(&options, "qp", "20", 0);
        av_dict_set(&options, "x264-params", "sync-lookahead=0", 0);
    } else if (std::strcmp(format.videoEncoder, "libvpx-vp9") == 0) {
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "crf", "24", 0);
        av_dict_set(&options, "b", "0", 0);
        // No frames held for looking ahead: each one is encoded as it comes.
        av_dict_set(&options, "lag-in-frames", "0", 0);
    } else if (std::strcmp(format.videoEncoder, "ffv1") == 0) {
        av_dict_set(&options, "level", "3", 0);
        av_dict_set(&options, "slices", "16", 0);
    }
    const int result = avcodec_open2(video, codec, &options);
    av_dict_free(&options);
    check(result, std::string("the ") + format.videoEncoder + " encoder refused " +
                      std::to_string(video->width) + " x " + std::to_string(video->height));
    holdsPackets = (codec->capabilities & AV_CODEC_CAP_DELAY) == 0;

    videoStream = made(avformat_new_stream(muxer, nullptr));
    check(avcodec_parameters_from_context(videoStream->codecpar, video), "video parameters");
    videoStream->time_base = video->time_base;
    videoStream->sample_aspect_ratio = PIXEL_ASPECT;
    if (fixedRate) {
        videoStream->avg_frame_rate = video->framerate;
    }

    frame = made(av_frame_alloc());
    frame->format = pixels;
    frame->width = video->width;
    frame->height = video->height;
    frame->sample_aspect_ratio = PIXEL_ASPECT;
    check(av_frame_get_buffer(frame, 0), "video frame");
    painter = std::make_unique<FramePainter>(pixels, settings.scale);
}

void VideoEncoder::Streams::openAudio() {
    const AVCodec* codec = encoderNamed(format.audioEncoder, format);
    audio = made(avcodec_alloc_context3(codec));
    audio->sample_rate = SAMPLE_RATE_HZ;
    audio->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    audio->time_base = AVRational{1, SAMPLE_RATE_HZ};
    audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLT;
    for (const AVSampleFormat* sampleFormat = codec->sample_fmts;
         sampleFormat && *sampleFormat != AV_SAMPLE_FMT_NONE; ++sampleFormat) {
        if (*sampleFormat == AV_SAMPLE_FMT_FLT || *sampleFormat == AV_SAMPLE_FMT_FLTP) {
            audio->sample_fmt = *sampleFormat;
        }
    }
    // FLAC's frames would be 4,608 samples; AAC and Opus choose their own.
    audio->frame_size = SOUND_FRAME_SAMPLES;
    AVDictionary* options = nullptr;
    if (std::strcmp(format.audioEncoder, "aac") == 0) {
        audio->bit_rate = AAC_BITS_PER_SECOND;
        av_dict_set(&options, "aac_coder", "fast", 0);
    } else if (std::strcmp(format.audioEncoder, "libopus") == 0) {
        audio->bit_rate = OPUS_BITS_PER_SECOND;
    }
    if (muxer->oformat->flags & AVFMT_GLOBALHEADER) {
        audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const int opened = avcodec_open2(audio, codec, &options);
    av_dict_free(&options);
    check(opened, std::string("the ") + format.audioEncoder + " encoder refused 48 kHz mono");
    soundFrameSamples = audio->frame_size > 0 ? audio->frame_size : SOUND_FRAME_SAMPLES;
    // Matroska's demuxer takes the codec's delay (Opus's pre-skip) off every block's time,
    // but this muxer writes the encoder's times, which have it taken off already: the
    // blocks go in with the delay put back, so that the first sound after the pre-skip
    // plays at 0 with the first picture.
    const bool matroska = std::strcmp(format.muxerName, "webm") == 0 ||
                          std::strcmp(format.muxerName, "matroska") == 0;
    if (matroska) {
        soundPtsShift = audio->initial_padding;
    }

    audioStream = made(avformat_new_stream(muxer, nullptr));
    check(avcodec_parameters_from_context(audioStream->codecpar, audio), "sound parameters");
    audioStream->time_base = audio->time_base;

    audioFrame = made(av_frame_alloc());
    audioFrame->format = audio->sample_fmt;
    audioFrame->sample_rate = SAMPLE_RATE_HZ;
    audioFrame->nb_samples = soundFrameSamples;
    check(av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout), "sound frame");
    check(av_frame_get_buffer(audioFrame, 0), "sound frame");

    // An encoder of whole numbers gets the WAV file's samples.
    soundAsPcm16 =
        audio->sample_fmt != AV_SAMPLE_FMT_FLT && audio->sample_fmt != AV_SAMPLE_FMT_FLTP;
    check(swr_alloc_set_opts2(
              &resampler, &audio->ch_layout, audio->sample_fmt, SAMPLE_RATE_HZ, &audio->ch_layout,
              soundAsPcm16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT, SAMPLE_RATE_HZ, 0, nullptr),
          "sound conversion");
    check(swr_init(resampler), "sound conversion");
}

void VideoEncoder::Streams::show(std::int64_t atMs, const ScreenState& screen) {
    // Every change before atMs has come, so the sound is final up to the synthesiser's
    // delay before it. It goes first: the muxer holds each picture back until it has the
    // sound of its time, and a picture is far larger than the sound.
    if (audio) {
        renderSoundTo(sampleAtMs(atMs) - SquareWaveSynth::DELAY_SAMPLES);
    }
    emitFramesBefore(atMs);
    if (!looksTheSame(screen, current)) {
        current = screen;
        framePainted = false;
    }
    currentFromMs = atMs;
}

void VideoEncoder::Streams::emitFramesBefore(std::int64_t atMs) {
    if (clock) {
        while (!clock->reached(atMs, clock->ticksOf(nextFrame))) {
            emitFrame(clock->ticksOf(nextFrame));
            ++nextFrame;
        }
    } else if (atMs > currentFromMs) {
        emitFrame(currentFromMs);
    }
}

void VideoEncoder::Streams::emitFrame(std::int64_t ticks) {
    if (framePainted && anyFrameSent && skipRepeats) {
        return;
    }
    if (!framePainted) {
        check(av_frame_make_writable(frame), "video frame");
        painter->paint(renderScreen(current), *frame);
        framePainted = true;
    }
    frame->pts = ticks;
    check(avcodec_send_frame(video, frame), std::string(format.videoEncoder) + " encoding");
    anyFrameSent = true;
    lastSentTicks = ticks;
    drain(video, videoStream);
}

void VideoEncoder::Streams::renderSoundTo(std::int64_t sampleEnd) {
    const std::int64_t count = sampleEnd - speaker.nextSample();
    if (count <= 0) {
        return;
    }
    const std::size_t start = sound.size();
    sound.resize(start + static_cast<std::size_t>(count));
    speaker.render(std::span(sound).subspan(start));
    std::size_t used = 0;
    const auto frameSamples = static_cast<std::size_t>(soundFrameSamples);
    for (; sound.size() - used >= frameSamples; used += frameSamples) {
        encodeSound(sound.data() + used, soundFrameSamples);
    }
    sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(used));
}

void VideoEncoder::Streams::encodeSound(const float* samples, int count) {
    check(av_frame_make_writable(audioFrame), "sound frame");
    audioFrame->nb_samples = count;
    const auto* input = reinterpret_cast<const std::uint8_t*>(samples);
    if (soundAsPcm16) {
        pcm.resize(static_cast<std::size_t>(count));
        for (std::size_t n = 0; n < pcm.size(); ++n) {
            pcm[n] = pcm16(samples[n]);
        }
        input = reinterpret_cast<const std::uint8_t*>(pcm.data());
    }
    check(swr_convert(resampler, audioFrame->data, count, &input, count), "sound conversion");
    audioFrame->pts = soundPts;
    soundPts += count;
    check(avcodec_send_frame(audio, audioFrame), std::string(format.audioEncoder) + " encoding");
    drain(audio, audioStream);
}

void VideoEncoder::Streams::finish(std::int64_t endMs) {
    emitFramesBefore(endMs);
    if (!anyFrameSent) {
        emitFrame(clock ? 0 : currentFromMs);
    }
    check(avcodec_send_frame(video, nullptr), std::string(format.videoEncoder) + " encoding");
    drain(video, videoStream);
    const std::int64_t endTicks = av_rescale_q(endMs, AVRational{1, 1000}, videoStream->time_base);
    if (held->data) {
        writeHeld(std::max(endTicks, held->pts + 1));
    }
    if (format.palette) {
        // The GIF muxer's delay after the last frame, in hundredths: to the run's end.
        av_opt_set_int(muxer->priv_data, "final_delay",
                       std::max<std::int64_t>(1, endTicks - lastSentTicks), 0);
    }
    if (audio) {
        const std::int64_t sampleCount = sampleAtMs(endMs);
        speaker.change({sampleCount, 0});
        renderSoundTo(sampleCount);
        if (!sound.empty()) {
            const bool takesShortFrame =
                (audio->codec->capabilities &
                 (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
            if (!takesShortFrame) {
                sound.resize(static_cast<std::size_t>(soundFrameSamples), 0.0f);
            }
            encodeSound(sound.data(), static_cast<int>(sound.size()));
            sound.clear();
        }
        check(avcodec_send_frame(audio, nullptr), std::string(format.audioEncoder) + " encoding");
        drain(audio, audioStream);
    }
    const int result = av_write_trailer(muxer);
    if (result < 0 || io.writeError() != 0) {
        failWrite(result);
    }
}

void VideoEncoder::Streams::drain(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
        const int result = avcodec_receive_packet(codec, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return;
        }
        check(result, std::string(codec->codec->name) + " encoding");
        if (codec == audio) {
            packet->pts += soundPtsShift;
            packet->dts += soundPtsShift;
        }
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (codec == video && holdsPackets) {
            writeHeld(packet->pts);
            av_packet_move_ref(held, packet);
        } else {
            write(packet);
        }
    }
}

void VideoEncoder::Streams::writeHeld(std::int64_t nextPts) {
    if (!held->data) {
        return;
    }
    held->duration = nextPts - held->pts;
    write(held);
}

void VideoEncoder::Streams::write(AVPacket* out) {
    const int result = av_interleaved_write_frame(muxer, out);
    if (result < 0 || io.writeError() != 0) {
        failWrite(result);
    }
}

// The file's own error where there is one, as the tool's other outputs tell theirs.
void VideoEncoder::Streams::failWrite(int result) {
    if (io.writeError() != 0) {
        throw VideoError(std::strerror(io.writeError()));
    }
    throw VideoError(describe(result));
}

VideoEncoder::VideoEncoder(const VideoFormat& format, const VideoSettings& settings,
                           const ScreenState& startup, int descriptor)
    : streams_(std::make_unique<Streams>(format, settings, startup, descriptor)) {
    streams_->open();
}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::show(std::int64_t atMs, const ScreenState& screen) {
    streams_->show(atMs, screen);
}

void VideoEncoder::tone(const ToneChange& change) {
    if (streams_->audio) {
        streams_->speaker.change({sampleAtMs(change.atMs), change.pitchHz});
    }
}

void VideoEncoder::finish(std::int64_t endMs) {
    streams_->finish(endMs);
}

std::int64_t VideoEncoder::encodedMs() const {
    if (streams_->clock) {
        return streams_->clock->ticksOf(streams_->nextFrame) * 1000 /
               streams_->video->time_base.den;
    }
    return streams_->currentFromMs;
}
