// SPDX-License-Identifier: GPL-2.0-or-later
#include "long_video.h"

#include "output_file.h"
#include "video/video_limits.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::int64_t LONG_VIDEO_MS = 3'600'000;

// "about 2.0 hours", "about 16.6 days", "about 31.7 years"
std::string aboutDuration(std::int64_t ms) {
    constexpr double HOUR_MS = 3'600'000;
    constexpr double DAY_MS = 24 * HOUR_MS;
    constexpr double YEAR_MS = 365.25 * DAY_MS;
    const auto length = static_cast<double>(ms);
    std::array<char, 48> text{};
    // A unit is kept until the length reaches two of the next one: 36 hours is "about 36.0 hours",
    // and 48 hours is "about 2.0 days".
    if (length < 2 * DAY_MS) {
        std::snprintf(text.data(), text.size(), "about %.1f hours", length / HOUR_MS);
    } else if (length < 2 * YEAR_MS) {
        std::snprintf(text.data(), text.size(), "about %.1f days", length / DAY_MS);
    } else {
        std::snprintf(text.data(), text.size(), "about %.1f years", length / YEAR_MS);
    }
    return text.data();
}

// "about 680 MB", "about 1.8 GB", in the decimal units a disk's size is given in.
std::string aboutBytes(double bytes) {
    constexpr std::array<const char*, 5> UNITS = {"kB", "MB", "GB", "TB", "PB"};
    std::size_t unit = 0;
    double amount = bytes / 1e3;
    // 1,800,000,000 bytes start as 1,800,000 kB and become 1,800 MB, then 1.8 GB. The second test
    // stops at the last unit, so larger amounts stay in PB.
    while (amount >= 1000 && unit + 1 < UNITS.size()) {
        amount /= 1000;
        ++unit;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), amount < 10 ? "about %.1f %s" : "about %.0f %s", amount,
                  UNITS.at(unit));
    return text.data();
}

// A length that is not exact is the least the run can last, hence "or more".
std::string lasting(const RunLength& length) {
    return std::to_string(length.ms) + " ms" + (length.exact ? "" : " or more") + " (" +
           aboutDuration(length.ms) + ")";
}

} // namespace

void refuseTooLongVideo(const std::string& path, const VideoFormat& format,
                        const VideoSettings& settings, const RunLength& length) {
    const std::optional<VideoLimit> limit = videoLimit(format, settings);
    // A format without a limit refuses nothing. For an inexact length this compares the least the
    // run can last, so passing here does not prove that the finished run stays within the limit.
    if (limit && length.ms > limit->longestMs) {
        throw OutputError(path, "the run lasts " + lasting(length) + "; past " +
                                    std::to_string(limit->longestMs) + " ms (" +
                                    aboutDuration(limit->longestMs) + "), " + limit->reason);
    }
}

std::optional<std::string> longVideoNote(const VideoFormat& format, const VideoSettings& settings,
                                         const RunLength& length) {
    // A run of exactly one hour gets no note.
    if (length.ms <= LONG_VIDEO_MS) {
        return std::nullopt;
    }
    // The rate is per second and the length in milliseconds, hence the division by 1000.
    const double bytes =
        videoBytesPerSecond(format, settings) * static_cast<double>(length.ms) / 1000;
    return "the video will last " + lasting(length) + " and take " + aboutBytes(bytes) +
           (length.exact ? "" : " or more");
}
