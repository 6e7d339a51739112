// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/decoded_video.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Reads media files back through FFmpeg for comparison: as a table of stream properties, as RGB
// pictures at given times, or as mono samples at 48 kHz. Each of these three entry points opens
// its own demuxer and reads the file once to its end. The property pass looks at packets without
// decoding them; the other two pass a callback to the decoder's frame loop, which lends it one
// frame at a time. Stream times are ticks of the stream's own time base until multiplied into
// seconds. FFmpeg calls wrapped in the error check throw with FFmpeg's message on a negative
// result.
void check(int result, const char* what) {
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

struct Demuxer {
    explicit Demuxer(const std::string& path) {
        check(avformat_open_input(&context, path.c_str(), nullptr, nullptr), "open");
        // Reads some packets ahead to fill in codec parameters that the container's header may
        // leave out.
        check(avformat_find_stream_info(context, nullptr), "stream info");
    }
    ~Demuxer() { avformat_close_input(&context); }
    AVFormatContext* context = nullptr;
};

// Borrows its stream from the format context, so the Demuxer has to outlive it; the codec context
// is its own.
struct Decoder {
    Decoder(AVFormatContext* format, AVMediaType type) {
        index = av_find_best_stream(format, type, -1, -1, nullptr, 0);
        check(index, "no such stream");
        stream = format->streams[index];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        context = avcodec_alloc_context3(codec);
        check(avcodec_parameters_to_context(context, stream->codecpar), "parameters");
        // The unit of the packets' times, which the decoder needs to correct a frame's time when
        // it drops samples at the start.
        context->pkt_timebase = stream->time_base;
        check(avcodec_open2(context, codec, nullptr), "decoder");
    }
    ~Decoder() { avcodec_free_context(&context); }

    // Hands each decoded frame of the stream to `use`, in order.
    template <typename Use>
    void decodeAll(AVFormatContext* format, Use use) {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        const auto receive = [&]() {
            // One packet may yield no frame or several, so this takes frames until the decoder has
            // no more to give. The frame is released after each call: a callback that wants to
            // keep it must take its own reference.
            while (avcodec_receive_frame(context, frame) == 0) {
                use(frame);
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) {
                check(avcodec_send_packet(context, packet), "decode");
                receive();
            }
            av_packet_unref(packet);
        }
        // A null packet marks the end and brings out frames the decoder still holds, such as those
        // kept back for reordering. The file is then read out and the decoder ended, so a Demuxer
        // and Decoder pair serves for one pass.
        avcodec_send_packet(context, nullptr);
        receive();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    int index = -1;
    AVStream* stream = nullptr;
    AVCodecContext* context = nullptr;
};

RgbImage toRgb(const AVFrame* frame) {
    RgbImage image{frame->width, frame->height,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(frame->width) *
                                             static_cast<std::size_t>(frame->height) * 3)};
    const auto format = static_cast<AVPixelFormat>(frame->format);
    // The size is the same in and out, so only the pixel format changes.
    SwsContext* converter =
        sws_getContext(frame->width, frame->height, format, frame->width, frame->height,
                       AV_PIX_FMT_RGB24, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    // RGB and palette formats carry no YUV matrix, so the colour details below don't apply to
    // them.
    const bool yuv =
        !(av_pix_fmt_desc_get(format)->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
    if (yuv) {
        const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
        // The source range follows the frame's tag, 1 for full and 0 for limited; the RGB side is
        // always full range. The last three values leave brightness, contrast and saturation
        // unchanged.
        sws_setColorspaceDetails(converter, sws_getCoefficients(space),
                                 frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    std::uint8_t* out[] = {image.rgb.data()};
    // Rows are packed without padding: 720 pixels take 2,160 bytes.
    const int outStride[] = {image.widthPx * 3};
    sws_scale(converter, frame->data, frame->linesize, 0, frame->height, out, outStride);
    sws_freeContext(converter);
    return image;
}

} // namespace

// The first in container order, or null. The pointer is into streams, so it lasts only as long as
// that vector stays unchanged.
const DecodedStream* DecodedFile::video() const {
    for (const DecodedStream& stream : streams) {
        if (stream.isVideo) {
            return &stream;
        }
    }
    return nullptr;
}

const DecodedStream* DecodedFile::audio() const {
    for (const DecodedStream& stream : streams) {
        if (!stream.isVideo) {
            return &stream;
        }
    }
    return nullptr;
}

DecodedFile probeFile(const std::string& path) {
    Demuxer demuxer(path);
    DecodedFile file;
    file.container = demuxer.context->iformat->name;
    std::vector<std::int64_t> ends(demuxer.context->nb_streams, 0);
    for (unsigned index = 0; index < demuxer.context->nb_streams; ++index) {
        const AVStream* stream = demuxer.context->streams[index];
        const AVCodecParameters* parameters = stream->codecpar;
        DecodedStream decoded;
        decoded.codec = avcodec_get_name(parameters->codec_id);
        decoded.isVideo = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
        if (decoded.isVideo) {
            // The name is null for an unknown format, and a string can't be assigned from null.
            const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(parameters->format));
            decoded.pixelFormat = name ? name : "";
        }
        decoded.width = parameters->width;
        decoded.height = parameters->height;
        const AVRational aspect =
            av_guess_sample_aspect_ratio(demuxer.context, demuxer.context->streams[index], nullptr);
        decoded.aspectNum = aspect.num;
        decoded.aspectDen = aspect.den;
        decoded.colorRange = parameters->color_range;
        decoded.colorSpace = parameters->color_space;
        decoded.colorPrimaries = parameters->color_primaries;
        decoded.colorTransfer = parameters->color_trc;
        decoded.sampleRate = parameters->sample_rate;
        decoded.initialPadding = parameters->initial_padding;
        decoded.startSeconds =
            stream->start_time == AV_NOPTS_VALUE
                ? 0.0
                : static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
        // One entry for every stream, in the demuxer's order, so that a packet's stream_index fits
        // both streams and ends.
        file.streams.push_back(decoded);
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(demuxer.context, packet) >= 0) {
        const auto index = static_cast<std::size_t>(packet->stream_index);
        // Packets come in decoding order, so the last one read need not end last: times 0, 3, 1, 2
        // of duration 1 end at 4, not 3.
        ends[index] = std::max(ends[index], packet->pts + packet->duration);
        ++file.streams[index].packets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    for (std::size_t index = 0; index < file.streams.size(); ++index) {
        // Counted from time 0, not from the stream's start; a stream without packets gets 0.
        file.streams[index].durationSeconds =
            static_cast<double>(ends[index]) * av_q2d(demuxer.context->streams[index]->time_base);
    }
    return file;
}

std::vector<RgbImage> picturesAt(const std::string& path, const std::vector<double>& atSeconds) {
    Demuxer demuxer(path);
    Decoder decoder(demuxer.context, AVMEDIA_TYPE_VIDEO);
    const double tick = av_q2d(decoder.stream->time_base);
    std::vector<RgbImage> pictures;
    AVFrame* shown = av_frame_alloc();
    decoder.decodeAll(demuxer.context, [&](AVFrame* frame) {
        const double startSeconds = static_cast<double>(frame->best_effort_timestamp) * tick;
        // A new frame settles the times before its start, which belong to the frame held in shown.
        // With frames at 0 and 0.02 s, the second settles 0.005 but leaves 0.02 for itself.
        // Nothing is shown before the first frame, so times ahead of it get that frame once the
        // next arrives.
        while (pictures.size() < atSeconds.size() && atSeconds[pictures.size()] < startSeconds &&
               shown->data[0]) {
            pictures.push_back(toRgb(shown));
        }
        av_frame_unref(shown);
        av_frame_ref(shown, frame);
    });
    // Times left over get the last frame, however late they are. Without any decoded frame the
    // result is shorter than atSeconds.
    while (pictures.size() < atSeconds.size() && shown->data[0]) {
        pictures.push_back(toRgb(shown));
    }
    av_frame_free(&shown);
    return pictures;
}

std::vector<float> decodedSound(const std::string& path) {
    Demuxer demuxer(path);
    Decoder decoder(demuxer.context, AVMEDIA_TYPE_AUDIO);
    SwrContext* resampler = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    check(swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, 48'000,
                              &decoder.context->ch_layout, decoder.context->sample_fmt,
                              decoder.context->sample_rate, 0, nullptr),
          "resampler");
    check(swr_init(resampler), "resampler");
    std::vector<float> sound;
    const double tick = av_q2d(decoder.stream->time_base);
    std::vector<float> converted;
    bool started = false;
    std::int64_t next = 0;
    decoder.decodeAll(demuxer.context, [&](AVFrame* frame) {
        converted.resize(static_cast<std::size_t>(frame->nb_samples));
        auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
        // At most nb_samples come out, and made tells how many did.
        const int made =
            swr_convert(resampler, &out, frame->nb_samples,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        // The stream starts where its first frame's time puts it and plays on from there
        // without a gap, as a player plays it against the picture.
        if (!started) {
            // The position of the first sample at 48 kHz, negative when the stream starts before
            // 0: a start 1,024 samples early gives -1024, and that many samples are skipped below.
            next = static_cast<std::int64_t>(
                std::lround(static_cast<double>(frame->best_effort_timestamp) * tick * 48'000));
            started = true;
        }
        for (std::int64_t n = 0; n < made; ++n, ++next) {
            if (next >= 0) {
                // Adds silence only before the first kept sample: a start at 0.01 s puts 480 zeros
                // ahead of it. From then on the size already equals next.
                sound.resize(static_cast<std::size_t>(next), 0.0f);
                sound.push_back(converted[static_cast<std::size_t>(n)]);
            }
        }
    });
    swr_free(&resampler);
    return sound;
}
