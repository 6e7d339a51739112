// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "render/screen_image.h"

#include <string>
#include <vector>

// What a video file holds, read back with FFmpeg's demuxers and decoders as a player would.
struct DecodedStream {
    std::string codec; // FFmpeg's name of the codec: "h264", "aac", ...
    bool isVideo = false;
    std::string pixelFormat;
    int width = 0;
    int height = 0;
    int aspectNum = 0; // the pixel aspect, 0/0 when not set
    int aspectDen = 0;
    int colorRange = 0; // FFmpeg's enum values, 0 when not tagged
    int colorSpace = 0;
    int colorPrimaries = 0;
    int colorTransfer = 0;
    int sampleRate = 0;
    int initialPadding = 0; // samples the decoder drops at the start (Opus's pre-skip)
    double startSeconds = 0.0;
    double durationSeconds = 0.0; // from the last packet's end
    int packets = 0;
};

struct DecodedFile {
    std::string container;
    std::vector<DecodedStream> streams;

    const DecodedStream* video() const;
    const DecodedStream* audio() const;
};

DecodedFile probeFile(const std::string& path);

// The pictures a player shows at each of the times (in ascending order): the last frame
// that starts at or before it, as RGB at the decoded size, converted by the stream's own
// colour tags.
std::vector<RgbImage> picturesAt(const std::string& path, const std::vector<double>& atSeconds);

// The first sound stream, decoded to mono float samples at 48 kHz from time 0 on.
std::vector<float> decodedSound(const std::string& path);
