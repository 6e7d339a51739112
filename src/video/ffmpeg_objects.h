// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

// FFmpeg's objects owned, each freed by the library's own function for it.

struct CodecContextFree {
    // The library nulls the pointer whose address it gets, here just the parameter; unique_ptr
    // clears its own.
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;

struct FrameFree {
    // Also drops the frame's references to its sample or picture buffers, which live on while
    // another frame refers to them.
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

struct PacketFree {
    // Unreferences the packet's data before freeing the packet.
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

struct ResamplerFree {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFree>;

// A muxer's context whose file the caller opened and closes.
struct OutputContextFree {
    // The streams go with the context, so pointers to them end here too, but pb is left for
    // whoever opened it.
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextFree>;

struct DictionaryFree {
    // Frees the keys and values along with the dictionary.
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryFree>;
