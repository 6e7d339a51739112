// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_options.h"

#include "build_info.h"

#include <algorithm>
#include <charconv>
#include <map>

std::string captureUsage() {
    return "Usage: " + std::string(CAPTURE_PROGRAM) + R"( [OPTION]...
Runs the whole intro on a headless console in virtual time and writes what it
saw. Times are milliseconds of the program's schedule, counted from its start.

  --until MS            stop the run at MS (default: when the program ends)
  --key-at MS           a key is pressed at MS (repeatable)
  --key CODE            the character of the pressed keys, 0..255 (default 32)
  --break-at MS         Ctrl-Break at MS
  --time-of-day HH:MM:SS.cc
                        the clock that seeds the random numbers (default: now)
  --dump-at MS:FILE     the screen at MS as 4,004 bytes: the 4,000 bytes of
                        screen memory, the cursor's column and row, the text
                        attribute and 1 if the cursor is hidden, else 0
                        (repeatable)
  --tones FILE          every speaker change, one a line: "MS HZ" or "MS off"
  --png-at MS:FILE      the screen at MS as a 720 x 400 PNG image, as the VGA
                        shows it (repeatable)
  --picture 1|2         show this picture instead of the randomly chosen one
  --wav FILE            the run's sound from its start to its end (or to
                        --until), 48 kHz mono 16-bit PCM
  --video FILE          the run as a video with its sound, the format by the
                        file's ending: .mp4 (H.264 and AAC), .webm (VP9 and
                        Opus), .mkv (lossless FFV1 in RGB and FLAC, each screen
                        at its own millisecond) or .gif (the 16 VGA colours, no
                        sound)
  --fps N               the video's frames a second (default 60; a GIF's 50, at
                        most 50); for .mkv, a fixed rate instead of each
                        screen's time
  --scale N             each screen pixel N x N video pixels, 1..8 (default 2)
  --cast FILE           the run as an asciicast v2 terminal recording, 80 x 25
                        in 24-bit colour, one event for each screen at its time
  --help                show this help and exit
  --version             show the version and exit

An option not marked repeatable, given twice with different values, is an
error.

The files are written all or none: each appears whole once the run has ended,
and when one cannot be written none is left and a file that was there before
keeps what it held. A regular file is replaced (through a symbolic link, the
file it names); a character device, FIFO or socket (/dev/stdout, /dev/null, a
pipe) is written to as it is; a directory is refused. Two options naming one
file, a time after the run's end, or a WAV file longer than the format holds
(about 12 hours) are errors. A signal that ends the tool (Ctrl-C, SIGTERM)
removes the files it was writing.

The last line of standard output is "exit CODE at MS" when the program ended,
or "stopped at MS" when --until stopped it.

Exit status:
  0    the capture was written
  1    the run itself failed
  2    the command line is wrong, or a file cannot be written (found before the
       run where it can be)
)";
}

namespace {

constexpr std::int64_t LONGEST_RUN_MS = 1'000'000'000'000;
constexpr std::int64_t LARGEST_SCALE = 8;

std::int64_t parseNumber(const std::string& text, std::int64_t lowest, std::int64_t highest,
                         const std::string& what) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end || value < lowest || value > highest) {
        throw UsageError{what + " must be a whole number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not '" + text + "'"};
    }
    return value;
}

std::int64_t parseTime(const std::string& text, const std::string& option) {
    return parseNumber(text, 0, LONGEST_RUN_MS, option + " takes milliseconds, which");
}

TimeOfDay parseTimeOfDay(const std::string& text) {
    const auto fail = [&text]() {
        return UsageError{"--time-of-day takes HH:MM:SS.cc, not '" + text + "'"};
    };
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') {
        throw fail();
    }
    const auto field = [&](std::size_t at, int highest) {
        const std::string digits = text.substr(at, 2);
        if (digits[0] < '0' || digits[0] > '9' || digits[1] < '0' || digits[1] > '9') {
            throw fail();
        }
        const int value = (digits[0] - '0') * 10 + (digits[1] - '0');
        if (value > highest) {
            throw fail();
        }
        return value;
    };
    return TimeOfDay{field(0, 23), field(3, 59), field(6, 59), field(9, 99)};
}

TimedFile parseTimedFile(const std::string& text, const std::string& option) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 == text.size()) {
        throw UsageError{option + " takes MS:FILE, not '" + text + "'"};
    }
    return TimedFile{parseTime(text.substr(0, colon), option), text.substr(colon + 1)};
}

bool given(const std::vector<std::string>& arguments, const std::string& option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

void checkVideoSettings(const CaptureOptions& options, const std::vector<std::string>& arguments) {
    if (!options.videoPath) {
        for (const char* option : {"--fps", "--scale"}) {
            if (given(arguments, option)) {
                throw UsageError{std::string(option) + " goes with --video"};
            }
        }
        return;
    }
    const VideoFormat& format = *options.videoFormat;
    if (options.video.fps && (*options.video.fps < 1 || *options.video.fps > format.highestFps)) {
        throw UsageError{std::string("--fps for a ") + format.extension + " file is from 1 to " +
                         std::to_string(format.highestFps) + ", not " +
                         std::to_string(*options.video.fps)};
    }
}

} // namespace

CaptureOptions parseCaptureOptions(const std::vector<std::string>& arguments) {
    CaptureOptions options;
    std::map<std::string, std::string> singleValues;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& option = arguments[index];
        if (option == "--help") {
            options.help = true;
            return options;
        }
        if (option == "--version") {
            options.version = true;
            return options;
        }
        const auto value = [&]() -> const std::string& {
            if (index + 1 >= arguments.size()) {
                throw UsageError{option + " needs a value"};
            }
            return arguments[++index];
        };
        // An option that takes one value: given again, the same value is taken once and
        // another is an error, rather than one of them being dropped without a word.
        const auto single = [&]() -> const std::string& {
            const std::string& text = value();
            const auto [earlier, first] = singleValues.emplace(option, text);
            if (!first && earlier->second != text) {
                std::string both = "'" + option + " " + earlier->second + "' and '";
                both.append(option).append(" ").append(text).append("' cannot both be given");
                throw UsageError{both};
            }
            return text;
        };
        const auto fileName = [&]() -> const std::string& {
            const std::string& text = single();
            if (text.empty()) {
                throw UsageError{option + " takes a file name, not ''"};
            }
            return text;
        };
        if (option == "--until") {
            options.untilMs = parseTime(single(), option);
        } else if (option == "--key-at") {
            options.keyAtMs.push_back(parseTime(value(), option));
        } else if (option == "--key") {
            options.keyCode = static_cast<std::uint8_t>(parseNumber(single(), 0, 255, "--key"));
        } else if (option == "--break-at") {
            options.breakAtMs.push_back(parseTime(value(), option));
        } else if (option == "--time-of-day") {
            options.timeOfDay = parseTimeOfDay(single());
        } else if (option == "--dump-at") {
            options.dumps.push_back(parseTimedFile(value(), option));
        } else if (option == "--tones") {
            options.tonesPath = fileName();
        } else if (option == "--png-at") {
            options.pngs.push_back(parseTimedFile(value(), option));
        } else if (option == "--picture") {
            const std::string& picture = single();
            if (picture != "1" && picture != "2") {
                throw UsageError{"--picture takes 1 or 2, not '" + picture + "'"};
            }
            options.picture = picture[0] - '0';
        } else if (option == "--wav") {
            options.wavPath = fileName();
        } else if (option == "--video") {
            options.videoPath = single();
            options.videoFormat = videoFormatFor(*options.videoPath);
            if (!options.videoFormat) {
                throw UsageError{std::string("--video takes a file ending ") + VIDEO_EXTENSIONS +
                                 ", not '" + *options.videoPath + "'"};
            }
        } else if (option == "--fps") {
            options.video.fps = static_cast<int>(parseNumber(single(), 1, 1'000, "--fps"));
        } else if (option == "--scale") {
            options.video.scale =
                static_cast<int>(parseNumber(single(), 1, LARGEST_SCALE, "--scale"));
        } else if (option == "--cast") {
            options.castPath = fileName();
        } else {
            throw UsageError{"unknown option '" + option + "' (see " +
                             std::string(CAPTURE_PROGRAM) + " --help)"};
        }
    }
    checkVideoSettings(options, arguments);
    if (!options.untilMs && options.keyAtMs.empty() && options.breakAtMs.empty()) {
        throw UsageError{"the intro runs until a key is pressed; give --key-at, "
                         "--break-at or --until"};
    }
    return options;
}
