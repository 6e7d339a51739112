// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_options.h"

#include "build_info.h"

#include <array>
#include <charconv>

// Holds the help text and turns the capture tool's arguments into CaptureOptions. readCommandLine
// matches the arguments against OPTIONS and passes them to take, which parses a value by its
// setting and answers false when it is not acceptable. The small parsers return an empty optional
// for bad text, and store and append turn that into the answer. Rules that join several options
// are checked once the reading is over, because the options may come in any order.
std::string captureUsage() {
    return "Usage: " + std::string(CAPTURE_PROGRAM) + R"( [OPTION]...
Runs the whole intro on a headless console in virtual time and writes what it
saw. Times are milliseconds of the program's schedule, counted from its start.

  --until MS            stop the run at MS (default: when the program ends)
  --key-at MS           a key is pressed at MS (repeatable)
  --key CODE            the character of the pressed keys, 0..255 (default 32)
  --break-at MS         Ctrl-Break at MS (repeatable)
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
  -h, --help            show this help and exit
  -V, --version         show the version and exit

A value follows its option as the next argument or after '=' (--until=5000).
An option not marked repeatable, given twice with different values, is an
error, and so is a key or Ctrl-Break after --until.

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
  2    the command line is wrong, or a file or standard output cannot be
       written (found before the run where it can be)
)";
}

namespace {

constexpr std::int64_t LONGEST_RUN_MS = 1'000'000'000'000;
// This is the outer bound for --fps alone; the chosen format may allow less, which
// checkVideoSettings finds out.
constexpr int HIGHEST_FPS = 1'000;
constexpr int LARGEST_SCALE = 8;

// What an option sets, one each.
enum Setting : int {
    HELP,
    VERSION,
    UNTIL,
    KEY_AT,
    KEY,
    BREAK_AT,
    TIME_OF_DAY,
    DUMP_AT,
    TONES,
    PNG_AT,
    PICTURE,
    WAV,
    VIDEO,
    FPS,
    SCALE,
    CAST,
};

// The ranges said here are LONGEST_RUN_MS, HIGHEST_FPS and LARGEST_SCALE.
constexpr std::string_view MILLISECONDS = "milliseconds from 0 to 1000000000000";
constexpr std::string_view TIMED_FILE = "MS:FILE";
constexpr std::string_view FILE_NAME = "a file name";

// The setting in the first column comes back to take as given.rule->setting and selects the case
// there. The rows marked Values are the ones whose case appends to a vector; a Value row fills a
// single field.
constexpr std::array<OptionRule, 16> OPTIONS{{
    {HELP, "help", 'h', OptionKind::Final, {}},
    {VERSION, "version", 'V', OptionKind::Final, {}},
    {UNTIL, "until", 0, OptionKind::Value, MILLISECONDS},
    {KEY_AT, "key-at", 0, OptionKind::Values, MILLISECONDS},
    {KEY, "key", 0, OptionKind::Value, "a character code from 0 to 255"},
    {BREAK_AT, "break-at", 0, OptionKind::Values, MILLISECONDS},
    {TIME_OF_DAY, "time-of-day", 0, OptionKind::Value, "HH:MM:SS.cc"},
    {DUMP_AT, "dump-at", 0, OptionKind::Values, TIMED_FILE},
    {TONES, "tones", 0, OptionKind::Value, FILE_NAME},
    {PNG_AT, "png-at", 0, OptionKind::Values, TIMED_FILE},
    {PICTURE, "picture", 0, OptionKind::Value, "1 or 2"},
    {WAV, "wav", 0, OptionKind::Value, FILE_NAME},
    {VIDEO, "video", 0, OptionKind::Value, FILE_NAME},
    {FPS, "fps", 0, OptionKind::Value, "a whole number from 1 to 1000"},
    {SCALE, "scale", 0, OptionKind::Value, "a whole number from 1 to 8"},
    {CAST, "cast", 0, OptionKind::Value, FILE_NAME},
}};
static_assert(OPTIONS.size() == 16);

// Digits alone: no sign, no space.
template <typename Integer>
std::optional<Integer> wholeNumber(std::string_view text, Integer lowest, Integer highest) {
    // from_chars would take a minus sign for a signed type, so "-0" would pass as 0 without this
    // test of the first character.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    Integer value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A number too large for Integer comes back as an error, such as 256 for a std::uint8_t, and
    // text left after the digits leaves stop short of end, as in "12x".
    if (error != std::errc{} || stop != end || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> milliseconds(std::string_view text) {
    return wholeNumber<std::int64_t>(text, 0, LONGEST_RUN_MS);
}

std::optional<TimeOfDay> timeOfDay(std::string_view text) {
    // The length is tested first, so the separators are read within the text. One-digit fields
    // fail here: "9:05:07.50" has 10 characters, not 11.
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') {
        return std::nullopt;
    }
    std::array<int, 4> fields{};
    constexpr std::array<int, 4> HIGHEST{23, 59, 59, 99};
    // The fields start at 0, 3, 6 and 9, two digits wide with one separator between them.
    // "23:59:07.50" gives 23, 59, 7 and 50, while "24:00:00.00" is refused because 24 is above the
    // 23 allowed for index 0.
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const std::optional<int> field =
            wholeNumber<int>(text.substr(index * 3, 2), 0, HIGHEST[index]);
        if (!field) {
            return std::nullopt;
        }
        fields[index] = *field;
    }
    return TimeOfDay{fields[0], fields[1], fields[2], fields[3]};
}

// An empty name counts as a refused value, so store leaves the path unset and take answers false.
std::optional<std::string> fileName(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

std::optional<TimedFile> timedFile(std::string_view text) {
    // Only the first colon separates, so a file name may hold others: "500:a:b.png" is 500 and
    // "a:b.png".
    const std::size_t colon = text.find(':');
    const std::optional<std::int64_t> atMs = milliseconds(text.substr(0, colon));
    // Without a colon, substr(0, npos) is the whole text, so "500" gives a good time and has to be
    // refused by the test for npos. The last test refuses an empty file name, as in "500:".
    if (colon == std::string_view::npos || !atMs || colon + 1 == text.size()) {
        return std::nullopt;
    }
    return TimedFile{*atMs, std::string(text.substr(colon + 1))};
}

std::optional<int> pictureNumber(std::string_view text) {
    if (text != "1" && text != "2") {
        return std::nullopt;
    }
    return text == "1" ? 1 : 2;
}

// Into is a type of its own because some fields are optionals and others, such as keyCode, are
// plain values. A refused value leaves the field as it was.
template <typename Value, typename Into>
bool store(const std::optional<Value>& value, Into& into) {
    if (value) {
        into = *value;
    }
    return value.has_value();
}

// Accepted values are kept in the order they are given, unsorted and with repeats, so code that
// needs the earliest has to look for it.
template <typename Value>
bool append(const std::optional<Value>& value, std::vector<Value>& into) {
    if (value) {
        into.push_back(*value);
    }
    return value.has_value();
}

// Throws for a bad ending instead of answering false, so that the message can list the endings
// that are accepted. The format and the path are set together, which lets checkVideoSettings read
// videoFormat whenever videoPath is set.
void takeVideo(std::string_view path, CaptureOptions& options) {
    options.videoFormat = videoFormatFor(path);
    if (!options.videoFormat) {
        throw valueRefused("video", std::string("a file ending ") + VIDEO_EXTENSIONS, path);
    }
    options.videoPath = path;
}

// The options as read so far, with what the checks need and the result does not carry. fps is an
// optional and shows by itself whether it was given; for scale the flag has to say so.
struct Reading {
    CaptureOptions options;
    bool scaleGiven = false;
};

// False means that the value was refused and nothing was stored from it. The cases return by
// themselves, so the end of the function is reached only by a setting that is not among the
// enumerators.
bool take(const GivenOption& given, Reading& reading) {
    CaptureOptions& options = reading.options;
    const std::string_view value = given.value;
    switch (static_cast<Setting>(given.rule->setting)) {
    case HELP:
        options.help = true;
        return true;
    case VERSION:
        options.version = true;
        return true;
    case UNTIL:
        return store(milliseconds(value), options.untilMs);
    case KEY_AT:
        return append(milliseconds(value), options.keyAtMs);
    case KEY:
        return store(wholeNumber<std::uint8_t>(value, 0, 255), options.keyCode);
    case BREAK_AT:
        return append(milliseconds(value), options.breakAtMs);
    case TIME_OF_DAY:
        return store(timeOfDay(value), options.timeOfDay);
    case DUMP_AT:
        return append(timedFile(value), options.dumps);
    case TONES:
        return store(fileName(value), options.tonesPath);
    case PNG_AT:
        return append(timedFile(value), options.pngs);
    case PICTURE:
        return store(pictureNumber(value), options.picture);
    case WAV:
        return store(fileName(value), options.wavPath);
    case VIDEO:
        // A refusal leaves takeVideo as an exception, so reaching the next line means that the
        // value was taken.
        takeVideo(value, options);
        return true;
    case FPS:
        return store(wholeNumber<int>(value, 1, HIGHEST_FPS), options.video.fps);
    case SCALE:
        reading.scaleGiven = true;
        return store(wholeNumber<int>(value, 1, LARGEST_SCALE), options.video.scale);
    case CAST:
        return store(fileName(value), options.castPath);
    }
    return false;
}

// Runs after the whole command line is read, since --fps and --scale may stand before --video.
// Without a video, either of them is an error; when both are given, the message names --fps.
void checkVideoSettings(const Reading& reading) {
    const CaptureOptions& options = reading.options;
    if (!options.videoPath) {
        if (options.video.fps || reading.scaleGiven) {
            throw CommandLineError(std::string(options.video.fps ? "--fps" : "--scale") +
                                   " goes with --video");
        }
        return;
    }
    const VideoFormat& format = *options.videoFormat;
    // take has only held the rate to 1..1000. For a format whose highestFps is 50, --fps 60 passes
    // there and is refused here.
    if (options.video.fps && *options.video.fps > format.highestFps) {
        throw CommandLineError(std::string("--fps for a ") + format.extension +
                               " file is from 1 to " + std::to_string(format.highestFps) +
                               ", not " + std::to_string(*options.video.fps));
    }
}

// A key or a Ctrl-Break after the run is stopped would never come.
void checkWithinTheRun(const std::vector<std::int64_t>& times, std::int64_t untilMs,
                       const char* option, const char* what) {
    for (const std::int64_t atMs : times) {
        // A time equal to the stop is accepted: with --until 5000, a key at 5000 passes and one at
        // 5001 throws.
        if (atMs > untilMs) {
            throw CommandLineError(std::string(option) + " " + std::to_string(atMs) +
                                   " is after the run stops (--until " + std::to_string(untilMs) +
                                   "): that " + what + " would never come");
        }
    }
}

} // namespace

// The lambda carries reading into the grammar's callback, so the options are filled in while
// readCommandLine runs. The checks below then see the finished set, whatever order it was given
// in.
CaptureOptions parseCaptureCommandLine(std::span<const std::string_view> arguments) {
    Reading reading;
    readCommandLine(OPTIONS, arguments,
                    [&reading](const GivenOption& given) { return take(given, reading); });
    const CaptureOptions& options = reading.options;
    // This return comes before the checks, so --help alone is not refused for lacking something
    // that ends the run.
    if (options.help || options.version) {
        return options;
    }
    checkVideoSettings(reading);
    // One of the three is enough, since a key, a Ctrl-Break or the stop can each end the run.
    if (!options.untilMs && options.keyAtMs.empty() && options.breakAtMs.empty()) {
        throw CommandLineError(
            "the intro runs until a key is pressed; give --key-at, --break-at or --until");
    }
    if (options.untilMs) {
        checkWithinTheRun(options.keyAtMs, *options.untilMs, "--key-at", "key");
        checkWithinTheRun(options.breakAtMs, *options.untilMs, "--break-at", "Ctrl-Break");
    }
    return options;
}
