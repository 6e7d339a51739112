// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "video/descriptor_io.h"
#include "video/ffmpeg_objects.h"
#include "video/video_format.h"

#include <cstdint>

// The container of a video file, written into a descriptor the caller opened: the tracks
// add their streams, then the header goes out, then their packets, interleaved by time,
// then the trailer.
class Muxer {
public:
    // Throws VideoError when this FFmpeg cannot write the format.
    Muxer(const VideoFormat& format, int descriptor);

    // The format keeps the codecs' set-up in its header rather than in their packets.
    bool wantsGlobalHeader() const;
    // A stream of the codec's parameters on its time base; throws VideoError.
    AVStream& addStream(const AVCodecContext& codec);
    // A muxer's own option, set before the trailer (the GIF muxer's final delay).
    void setOption(const char* name, std::int64_t value);

    // Each throws VideoError, with the file's own error where there is one.
    void writeHeader();
    void write(AVPacket& packet);
    void writeTrailer();

private:
    [[noreturn]] void failWrite(int result) const;

    VideoFormat format_;
    // Before the context, so that it outlives the context that writes through it.
    DescriptorIo io_;
    OutputContextPtr context_;
};
