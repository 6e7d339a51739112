// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>
#include <string_view>

// What a video file's name ending asks for: the container and its codecs, by the names
// FFmpeg knows them by.
struct VideoFormat {
    const char* extension;    // with its dot, as written in the file's name
    const char* muxerName;    // the container
    const char* videoEncoder; // the encoder of the picture
    const char* audioEncoder; // the encoder of the sound; none for a silent format
    // Every frame is a fixed step of --fps apart; otherwise each screen is a frame of its
    // own from the millisecond it is shown.
    bool fixedRate;
    int defaultFps;
    int highestFps;
    bool palette; // 8-bit indexed pictures over the 16 VGA colours
};

// The format of a file named so, by its extension in any case; none for another ending.
std::optional<VideoFormat> videoFormatFor(std::string_view path);

// The endings videoFormatFor knows, for messages: ".mp4, .webm, .mkv or .gif".
extern const char* const VIDEO_EXTENSIONS;
