// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/ffmpeg_calls.h"

#include <array>

// Turns FFmpeg's error results into VideoErrors that carry its own words for them. check throws
// for a negative result, with the text from describe, and putOption and receivePacket rely on it.
// openCodec instead returns the result, so that its caller can word the message.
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

const AVCodec& encoderNamed(const char* name, const char* extension) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        throw VideoError(std::string("this FFmpeg has no ") + name + " encoder, which " +
                         extension + " needs");
    }
    return *codec;
}

void putOption(DictionaryPtr& options, const char* key, const char* value) {
    // av_dict_set may put a new dictionary in place of the old, so ownership is given up for the
    // call and taken back before check can throw.
    AVDictionary* entries = options.release();
    const int result = av_dict_set(&entries, key, value, 0);
    options.reset(entries);
    check(result, std::string("the option ") + key);
}

int openCodec(AVCodecContext& codec, const AVCodec& encoder, DictionaryPtr& options) {
    AVDictionary* entries = options.release();
    const int result = avcodec_open2(&codec, &encoder, &entries);
    // avcodec_open2 frees the dictionary it was given and leaves one of the unused options, or
    // null.
    options.reset(entries);
    return result;
}

bool receivePacket(AVCodecContext& codec, AVPacket& packet) {
    const int result = avcodec_receive_packet(&codec, &packet);
    // Neither is a failure: EAGAIN asks for more input first, and EOF follows the last packet of a
    // flush.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
        return false;
    }
    check(result, std::string(codec.codec->name) + " encoding");
    return true;
}
