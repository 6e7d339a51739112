// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "video/ffmpeg_objects.h"
#include "video/video_encoder.h"

#include <string>

// FFmpeg's calls with their failures made VideoError, the one line that says why.

// What FFmpeg says of an error result.
std::string describe(int error);

// Throws VideoError ("what: FFmpeg's reason") for a negative result.
void check(int result, const std::string& what);

// The object FFmpeg made; throws VideoError for none, which is its want of memory.
template <typename T>
T* made(T* pointer) {
    if (!pointer) {
        throw VideoError("out of memory");
    }
    return pointer;
}

// The encoder of that name; throws VideoError, naming the format that needs it, when this
// FFmpeg has none.
const AVCodec& encoderNamed(const char* name, const char* extension);

// FFmpeg takes a dictionary by its address and may put another one there.
void putOption(DictionaryPtr& options, const char* key, const char* value);
// avcodec_open2 with the options, which keeps those it did not use.
int openCodec(AVCodecContext& codec, const AVCodec& encoder, DictionaryPtr& options);

// The encoder's next packet into `packet`: false when it has none ready, or none left
// after a flush. Throws VideoError.
bool receivePacket(AVCodecContext& codec, AVPacket& packet);
