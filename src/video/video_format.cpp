// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/video_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace {

// A GIF's delays are whole hundredths of a second and browsers stretch delays under two
// of them, so 50 frames a second is the fastest a GIF can honestly promise.
constexpr int GIF_HIGHEST_FPS = 50;
constexpr int HIGHEST_FPS = 240;

constexpr std::array<VideoFormat, 4> VIDEO_FORMATS{{
    {".mp4", "mp4", "libx264", "aac", true, 60, HIGHEST_FPS, false},
    {".webm", "webm", "libvpx-vp9", "libopus", true, 60, HIGHEST_FPS, false},
    {".mkv", "matroska", "ffv1", "flac", false, 60, HIGHEST_FPS, false},
    {".gif", "gif", "gif", nullptr, true, GIF_HIGHEST_FPS, GIF_HIGHEST_FPS, true},
}};
static_assert(VIDEO_FORMATS.size() == 4);

} // namespace

const char* const VIDEO_EXTENSIONS = ".mp4, .webm, .mkv or .gif";

std::optional<VideoFormat> videoFormatFor(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) {
        return std::nullopt;
    }
    std::string extension(path.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const VideoFormat& format : VIDEO_FORMATS) {
        if (extension == format.extension) {
            return format;
        }
    }
    return std::nullopt;
}
