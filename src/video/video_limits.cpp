// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/video_limits.h"

#include "sound/sound_format.h"

#include <array>
#include <cstring>

namespace {

// An MP4 file's index is one box, which FFmpeg writes with a 32-bit size: 4 GiB, less
// room for its boxes of fixed size. For each picture it holds at most the picture's size
// (4 bytes), a chunk's offset (8, once the file is past 4 GiB), an entry of the table of
// chunks (12) and, for a key frame, its number (4); for each AAC frame the same but the
// last. How much it takes depends on how the streams interleave; this is the most.
constexpr double MP4_INDEX_BYTES = 4'294'967'295.0 - 65'536;
constexpr double MP4_PICTURE_INDEX_BYTES = 28;
constexpr double MP4_SOUND_INDEX_BYTES = 24;
constexpr double AAC_FRAMES_PER_SECOND = SAMPLE_RATE_HZ / 1024.0;

// FLAC's header counts the stream's samples in 36 bits, and the .mkv's carries it.
constexpr std::int64_t FLAC_MOST_SAMPLES = (std::int64_t{1} << 36) - 1;

// Bytes a second of the scroller, at each scale from 1 to 8 and the format's own rate:
// the file's growth from 40,000 to 85,920 ms of the show (two passes of the scroller) at
// the time of day 12:00:00.00. At an odd scale the MP4 and WebM carry all of the colour
// (4:4:4), which costs two to three times as much.
struct ScrollerBytes {
    const char* extension;
    std::array<double, 8> bytesPerSecond;
};
constexpr std::array<ScrollerBytes, 4> SCROLLER_BYTES{{
    {".mp4", {76'198, 93'794, 238'447, 121'413, 337'550, 290'266, 425'304, 122'545}},
    {".webm", {58'615, 58'202, 220'867, 83'004, 446'436, 335'265, 577'386, 106'680}},
    {".mkv", {205'164, 255'580, 314'411, 367'139, 416'503, 465'071, 510'986, 554'678}},
    {".gif", {11'461, 27'400, 45'894, 69'831, 94'345, 122'166, 150'765, 181'645}},
}};
// The scroller moves every 80 ms: a format that leaves out repeated frames encodes as many
// a second.
constexpr double SCROLLER_CHANGES_PER_SECOND = 12.5;

} // namespace

std::optional<VideoLimit> videoLimit(const VideoFormat& format, const VideoSettings& settings) {
    if (std::strcmp(format.muxerName, "mp4") == 0) {
        const int fps = settings.fps.value_or(format.defaultFps);
        const double indexBytesPerSecond =
            MP4_PICTURE_INDEX_BYTES * fps + MP4_SOUND_INDEX_BYTES * AAC_FRAMES_PER_SECOND;
        return VideoLimit{static_cast<std::int64_t>(MP4_INDEX_BYTES / indexBytesPerSecond * 1000),
                          "an MP4 file's index may outgrow the 4 GiB it can hold at " +
                              std::to_string(fps) + " frames a second"};
    }
    if (format.audioEncoder && std::strcmp(format.audioEncoder, "flac") == 0) {
        return VideoLimit{FLAC_MOST_SAMPLES / SAMPLES_PER_MS,
                          "its FLAC sound has more samples than FLAC's header can count"};
    }
    return std::nullopt;
}

double videoBytesPerSecond(const VideoFormat& format, const VideoSettings& settings) {
    double bytesPerSecond = 0;
    for (const ScrollerBytes& scroller : SCROLLER_BYTES) {
        if (std::strcmp(scroller.extension, format.extension) == 0) {
            bytesPerSecond =
                scroller.bytesPerSecond.at(static_cast<std::size_t>(settings.scale - 1));
        }
    }
    // An .mkv at a fixed rate encodes every frame whole, where at its own it encodes a
    // frame only for a change.
    if (!format.fixedRate && settings.fps) {
        bytesPerSecond *= *settings.fps / SCROLLER_CHANGES_PER_SECOND;
    }
    return bytesPerSecond;
}
