// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/muxer.h"

#include "video/ffmpeg_calls.h"

#include <cstring>
#include <string>

extern "C" {
#include <libavutil/opt.h>
}

Muxer::Muxer(const VideoFormat& format, int descriptor) : format_(format), io_(descriptor) {
    // FFmpeg's own notes (its encoders' statistics) are not for the user, and its errors
    // come back here as results, to be told in one line.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* context = nullptr;
    check(avformat_alloc_output_context2(&context, nullptr, format.muxerName, nullptr),
          std::string("this FFmpeg cannot write ") + format.extension);
    context_.reset(context);
    io_.attach(context);
}

bool Muxer::wantsGlobalHeader() const {
    return (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

AVStream& Muxer::addStream(const AVCodecContext& codec) {
    AVStream* stream = made(avformat_new_stream(context_.get(), nullptr));
    const bool video = codec.codec_type == AVMEDIA_TYPE_VIDEO;
    check(avcodec_parameters_from_context(stream->codecpar, &codec),
          video ? "video parameters" : "sound parameters");
    stream->time_base = codec.time_base;
    return *stream;
}

void Muxer::setOption(const char* name, std::int64_t value) {
    av_opt_set_int(context_->priv_data, name, value, 0);
}

void Muxer::writeHeader() {
    DictionaryPtr options;
    if (std::strcmp(format_.muxerName, "mp4") == 0) {
        // The index first, so that a player can start before it has the whole file.
        putOption(options, "movflags", "+faststart");
    }
    AVDictionary* entries = options.release();
    const int result = avformat_write_header(context_.get(), &entries);
    options.reset(entries);
    if (result < 0) {
        failWrite(result);
    }
}

void Muxer::write(AVPacket& packet) {
    const int result = av_interleaved_write_frame(context_.get(), &packet);
    if (result < 0 || io_.writeError() != 0) {
        failWrite(result);
    }
}

void Muxer::writeTrailer() {
    const int result = av_write_trailer(context_.get());
    if (result < 0 || io_.writeError() != 0) {
        failWrite(result);
    }
}

// The file's own error where there is one, as the tool's other outputs tell theirs.
void Muxer::failWrite(int result) const {
    if (io_.writeError() != 0) {
        throw VideoError(std::strerror(io_.writeError()), io_.writeError());
    }
    throw VideoError(describe(result));
}
