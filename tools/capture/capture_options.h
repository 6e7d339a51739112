// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command_line/option_grammar.h"
#include "console/console_host.h"
#include "video/video_encoder.h"
#include "video/video_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TimedFile {
    std::int64_t atMs;
    std::string path;
};

struct CaptureOptions {
    std::optional<std::int64_t> untilMs;
    std::vector<std::int64_t> keyAtMs;
    std::uint8_t keyCode = ' ';
    std::vector<std::int64_t> breakAtMs;
    std::optional<TimeOfDay> timeOfDay; // the real time of day when absent
    std::vector<TimedFile> dumps;
    std::optional<std::string> tonesPath;
    std::vector<TimedFile> pngs;
    std::optional<int> picture; // the random choice when absent
    std::optional<std::string> wavPath;
    std::optional<std::string> videoPath;
    std::optional<VideoFormat> videoFormat; // the format videoPath's ending names
    VideoSettings video;
    std::optional<std::string> castPath;
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name by the grammar of command_line/option_grammar.h,
// and checks that they make a run that ends. --help and --version take effect where they
// stand: what follows them is not read. Throws CommandLineError.
CaptureOptions parseCaptureCommandLine(std::span<const std::string_view> arguments);

// What --help prints.
std::string captureUsage();
