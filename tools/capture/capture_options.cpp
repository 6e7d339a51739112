// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_options.h"

#include "build_info.h"

#include <charconv>

std::string captureUsage() {
    return "Usage: " + std::string(CAPTURE_PROGRAM) + R"( [OPTION]...
Runs the whole intro on a headless console in virtual time and writes what it saw.
Times are milliseconds of the program's schedule, counted from its start.

  --until MS            stop the run at MS (default: run until the program ends)
  --key-at MS           a key is pressed at MS (repeatable)
  --key CODE            the character of the pressed keys, 0..255 (default 32)
  --break-at MS         Ctrl-Break at MS
  --time-of-day HH:MM:SS.cc
                        the clock that seeds the random numbers (default: now)
  --dump-at MS:FILE     the screen at MS as 4,004 bytes: the 4,000 bytes of screen
                        memory, the cursor's column and row, the text attribute and
                        1 if the cursor is hidden, else 0 (repeatable)
  --tones FILE          every speaker change, one a line: "MS HZ" or "MS off"
  --png-at MS:FILE      the screen at MS as a 720 x 400 PNG image, as the VGA shows
                        it (repeatable)
  --picture 1|2         show this picture instead of the randomly chosen one
  --wav FILE            the run's sound from its start to its end (or to --until),
                        48 kHz mono 16-bit PCM
  --help                show this help and exit
  --version             show the version and exit

The files are written all or none: each appears whole once the run has ended, and
when one cannot be written none is left and a file that was there before keeps what
it held. A regular file is replaced (through a symbolic link, the file it names); a
character device, FIFO or socket (/dev/stdout, /dev/null, a pipe) is written to as
it is; a directory is refused. Two options naming one file, a time after the run's
end, or a WAV file longer than the format holds (about 12 hours) are errors. A signal
that ends the tool (Ctrl-C, SIGTERM) removes the files it was writing.

The last line of standard output is "exit CODE at MS" when the program ended, or
"stopped at MS" when --until stopped it.

Exit status:
  0    the capture was written
  1    the run itself failed
  2    the command line is wrong, or a file cannot be written (found before the run
       where it can be)
)";
}

namespace {

constexpr std::int64_t LONGEST_RUN_MS = 1'000'000'000'000;

std::int64_t parseNumber(const std::string& text, std::int64_t highest, const std::string& what) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end || value < 0 || value > highest) {
        throw UsageError{what + " must be a whole number from 0 to " + std::to_string(highest) +
                         ", not '" + text + "'"};
    }
    return value;
}

std::int64_t parseTime(const std::string& text, const std::string& option) {
    return parseNumber(text, LONGEST_RUN_MS, option + " takes milliseconds, which");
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

} // namespace

CaptureOptions parseCaptureOptions(const std::vector<std::string>& arguments) {
    CaptureOptions options;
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
        if (option == "--until") {
            options.untilMs = parseTime(value(), option);
        } else if (option == "--key-at") {
            options.keyAtMs.push_back(parseTime(value(), option));
        } else if (option == "--key") {
            options.keyCode = static_cast<std::uint8_t>(parseNumber(value(), 255, "--key"));
        } else if (option == "--break-at") {
            options.breakAtMs.push_back(parseTime(value(), option));
        } else if (option == "--time-of-day") {
            options.timeOfDay = parseTimeOfDay(value());
        } else if (option == "--dump-at") {
            options.dumps.push_back(parseTimedFile(value(), option));
        } else if (option == "--tones") {
            options.tonesPath = value();
        } else if (option == "--png-at") {
            options.pngs.push_back(parseTimedFile(value(), option));
        } else if (option == "--picture") {
            const std::string& picture = value();
            if (picture != "1" && picture != "2") {
                throw UsageError{"--picture takes 1 or 2, not '" + picture + "'"};
            }
            options.picture = picture[0] - '0';
        } else if (option == "--wav") {
            options.wavPath = value();
        } else {
            throw UsageError{"unknown option '" + option + "' (see " +
                             std::string(CAPTURE_PROGRAM) + " --help)"};
        }
    }
    if (!options.untilMs && options.keyAtMs.empty() && options.breakAtMs.empty()) {
        throw UsageError{"the intro runs until a key is pressed; give --key-at, "
                         "--break-at or --until"};
    }
    return options;
}
