// SPDX-License-Identifier: GPL-2.0-or-later
#include "command_line.h"

#include "build_info.h"
#include "exit_codes.h"

#include <array>

namespace {

// What an option sets. Options of one setting exclude each other unless they agree.
enum class Setting { Help, Version, FrontEnd, FullScreen, Mute, Colors, Picture };
constexpr std::size_t SETTINGS = 7;
static_assert(static_cast<std::size_t>(Setting::Picture) + 1 == SETTINGS);

struct OptionEntry {
    std::string_view longName; // after "--"
    char shortName;            // after "-"; 0 for none
    Setting setting;
    // The value a flag gives its setting; empty for an option that takes a value.
    std::string_view flagValue;
    std::array<std::string_view, 4> values; // what a value may be, in --help's order
};

constexpr std::array<OptionEntry, 8> OPTIONS{{
    {"help", 'h', Setting::Help, "yes", {}},
    {"version", 'V', Setting::Version, "yes", {}},
    {"window", 0, Setting::FrontEnd, "window", {}},
    {"terminal", 0, Setting::FrontEnd, "terminal", {}},
    {"fullscreen", 0, Setting::FullScreen, "yes", {}},
    {"mute", 0, Setting::Mute, "yes", {}},
    {"colors", 0, Setting::Colors, {}, {"auto", "truecolor", "256", "16"}},
    {"picture", 0, Setting::Picture, {}, {"1", "2"}},
}};
static_assert(OPTIONS.size() == 8);

// One option as the command line gave it.
struct Given {
    const OptionEntry* entry;
    std::string_view value;
    std::string spelling; // as the messages quote it: "-h", "--mute", "--colors=16"
};

CommandLineError failure(const std::string& reason) {
    // The constructor it inherits from std::runtime_error is explicit, which the check
    // does not see through the using-declaration.
    return CommandLineError(reason); // NOLINT(modernize-return-braced-init-list)
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// "auto, truecolor, 256 or 16"
std::string valueList(const OptionEntry& entry) {
    std::string list;
    std::size_t count = 0;
    while (count < entry.values.size() && !entry.values[count].empty()) {
        ++count;
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (index > 0) {
            list += index + 1 == count ? " or " : ", ";
        }
        list += entry.values[index];
    }
    return list;
}

const OptionEntry* findLong(std::string_view name) {
    for (const OptionEntry& entry : OPTIONS) {
        if (entry.longName == name) {
            return &entry;
        }
    }
    return nullptr;
}

const OptionEntry* findShort(char name) {
    for (const OptionEntry& entry : OPTIONS) {
        if (entry.shortName != 0 && entry.shortName == name) {
            return &entry;
        }
    }
    return nullptr;
}

Given checkedValue(const OptionEntry& entry, std::string_view value) {
    const std::string spelling = "--" + std::string(entry.longName);
    for (const std::string_view allowed : entry.values) {
        if (!allowed.empty() && allowed == value) {
            return {&entry, value, spelling + "=" + std::string(value)};
        }
    }
    throw failure("option " + quoted(spelling) + " takes " + valueList(entry) + ", not " +
                  quoted(value));
}

// Reads a long option at arguments[index], and its value, which may be the next argument.
Given longOption(std::span<const std::string_view> arguments, std::size_t& index) {
    const std::string_view argument = arguments[index].substr(2);
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const OptionEntry* entry = findLong(name);
    if (entry == nullptr) {
        throw failure("unknown option " + quoted("--" + std::string(name)));
    }
    const std::string spelling = "--" + std::string(entry->longName);
    if (!entry->flagValue.empty()) {
        if (equals != std::string_view::npos) {
            throw failure("option " + quoted(spelling) + " takes no value");
        }
        return {entry, entry->flagValue, spelling};
    }
    if (equals != std::string_view::npos) {
        return checkedValue(*entry, argument.substr(equals + 1));
    }
    if (index + 1 >= arguments.size()) {
        throw failure("option " + quoted(spelling) + " needs a value: " + valueList(*entry));
    }
    return checkedValue(*entry, arguments[++index]);
}

// Takes one option's setting into the options; false for --help and --version, after
// which nothing more is read.
bool apply(const Given& given, std::array<std::optional<Given>, SETTINGS>& taken,
           IntroOptions& options) {
    std::optional<Given>& earlier = taken[static_cast<std::size_t>(given.entry->setting)];
    if (earlier && earlier->value != given.value) {
        throw failure(quoted(earlier->spelling) + " and " + quoted(given.spelling) +
                      " cannot both be given");
    }
    earlier = given;
    switch (given.entry->setting) {
    case Setting::Help:
        options.help = true;
        return false;
    case Setting::Version:
        options.version = true;
        return false;
    case Setting::FrontEnd:
        options.frontEnd = given.value == "window" ? FrontEnd::Window : FrontEnd::Terminal;
        return true;
    case Setting::FullScreen:
        options.fullScreen = true;
        return true;
    case Setting::Mute:
        options.mute = true;
        return true;
    case Setting::Colors:
        if (given.value == "truecolor") {
            options.colors = ColorMode::TrueColor;
        } else if (given.value == "256") {
            options.colors = ColorMode::Palette256;
        } else if (given.value == "16") {
            options.colors = ColorMode::SixteenColors;
        } else {
            options.colors.reset();
        }
        return true;
    case Setting::Picture:
        options.picture = given.value == "1" ? 1 : 2;
        return true;
    }
    return true;
}

} // namespace

IntroOptions parseCommandLine(std::span<const std::string_view> arguments) {
    IntroOptions options;
    std::array<std::optional<Given>, SETTINGS> taken;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        if (argument == "--") {
            if (index + 1 < arguments.size()) {
                throw failure("unexpected argument " + quoted(arguments[index + 1]));
            }
            break;
        }
        if (argument.starts_with("--")) {
            if (!apply(longOption(arguments, index), taken, options)) {
                return options;
            }
            continue;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            throw failure("unexpected argument " + quoted(argument));
        }
        for (const char name : argument.substr(1)) {
            const OptionEntry* entry = findShort(name);
            if (entry == nullptr) {
                throw failure("unknown option " + quoted(std::string("-") + name));
            }
            if (!apply({entry, entry->flagValue, std::string("-") + name}, taken, options)) {
                return options;
            }
        }
    }
    return options;
}

std::string tryHelpLine() {
    return "Try '" + std::string(INTRO_PROGRAM) + " --help' for more information.";
}

std::string introHelp() {
    std::string help = "Usage: " + std::string(INTRO_PROGRAM) + R"( [OPTION]...
Plays the Iron Vanguards intro, a full-screen show for the PC's 80 x 25 colour
text screen, in a window or in this terminal, until a key is pressed.

  -h, --help            show this help and exit
  -V, --version         show the version and exit
      --window          show the intro in a window, and fail if none opens
      --terminal        show the intro in this terminal
      --fullscreen      start the window in full screen (Alt+Enter leaves it)
      --mute            play no sound: no sound device is opened
      --colors=WHICH    the terminal's colours: auto (the default: what
                        the environment says it takes), truecolor, 256 or 16
      --picture=1|2     show this picture instead of one chosen at random

Without --window or --terminal, the intro opens a window where a graphical
display is at hand and uses this terminal otherwise. The sound goes to the
session's PulseAudio (or PipeWire) server, or else to ALSA's default output.

Environment:
  INTRO_FRONTEND        window or terminal, when no option chooses
  DISPLAY, WAYLAND_DISPLAY
                        the graphical display a window opens on
  COLORTERM             truecolor or 24bit: the terminal takes 24-bit colour
  TERM                  a name with 256color: the terminal takes 256 colours
  LC_ALL, LC_CTYPE, LANG
                        the terminal's character set: UTF-8 (also taken for the
                        C locale), or one that holds code page 437's graphics
  PULSE_SERVER, PULSE_SINK
                        the sound server, and its output, the sound goes to

Exit status:
)";
    for (const ExitCodeNote& code : EXIT_CODES) {
        std::string number = std::to_string(code.code);
        number.resize(5, ' ');
        help += "  " + number + std::string(code.meaning) + "\n";
    }
    return help;
}
