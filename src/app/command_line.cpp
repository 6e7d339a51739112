// SPDX-License-Identifier: GPL-2.0-or-later
#include "command_line.h"

#include "build_info.h"
#include "exit_codes.h"

#include <algorithm>
#include <array>

namespace {

// What an option sets; --window and --terminal set one thing, and exclude each other.
enum Setting : int { HELP, VERSION, FRONT_END, FULL_SCREEN, MUTE, COLORS, PICTURE };

// The table drives the parsing: parseCommandLine gives it to readCommandLine, which calls back
// with each option given, and take() acts on the setting of the rule that matched. Two rules may
// share a setting, as window and terminal do; take() then tells them apart by the value. A new
// option needs a row here, a case in take() and its lines in introHelp(), whose text is written by
// hand. The last field of a Value rule words the values that take() accepts, and must be kept in
// step with it.
constexpr std::array<OptionRule, 8> OPTIONS{{
    {HELP, "help", 'h', OptionKind::Final, {}},
    {VERSION, "version", 'V', OptionKind::Final, {}},
    {FRONT_END, "window", 0, OptionKind::Flag, {}},
    {FRONT_END, "terminal", 0, OptionKind::Flag, {}},
    {FULL_SCREEN, "fullscreen", 0, OptionKind::Flag, {}},
    {MUTE, "mute", 0, OptionKind::Flag, {}},
    {COLORS, "colors", 0, OptionKind::Value, "auto, truecolor, 256 or 16"},
    {PICTURE, "picture", 0, OptionKind::Value, "1 or 2"},
}};
static_assert(OPTIONS.size() == 8);

// One word that --colors takes, with the mode it stands for.
struct ColorsValue {
    std::string_view name;
    std::optional<ColorMode> mode; // none: what the environment vouches for
};

// The names are compared whole and in this exact case. They are also spelled out in the option
// table and in the help text.
constexpr std::array<ColorsValue, 4> COLORS_VALUES{{
    {"auto", std::nullopt},
    {"truecolor", ColorMode::TrueColor},
    {"256", ColorMode::Palette256},
    {"16", ColorMode::SixteenColors},
}};

// Looks the word up in COLORS_VALUES and answers false for an unknown one, with options left as it
// was. "auto" is accepted but stores no mode, which is the same state as when the option is not
// given, so the caller falls back to the environment in both cases.
bool takeColors(std::string_view value, IntroOptions& options) {
    const auto* found =
        std::find_if(COLORS_VALUES.begin(), COLORS_VALUES.end(),
                     [value](const ColorsValue& colors) { return colors.name == value; });
    if (found == COLORS_VALUES.end()) {
        return false;
    }
    options.colors = found->mode;
    return true;
}

// Puts one option into options; false means that its value is not one the option takes. Only
// COLORS and PICTURE can refuse.
bool take(const GivenOption& given, IntroOptions& options) {
    switch (static_cast<Setting>(given.rule->setting)) {
    case HELP:
        options.help = true;
        return true;
    case VERSION:
        options.version = true;
        return true;
    case FRONT_END:
        // Anything but "window" counts as the terminal, so a third front end would need a test of
        // its own here.
        options.frontEnd = given.value == "window" ? FrontEnd::Window : FrontEnd::Terminal;
        return true;
    case FULL_SCREEN:
        options.fullScreen = true;
        return true;
    case MUTE:
        options.mute = true;
        return true;
    case COLORS:
        return takeColors(given.value, options);
    case PICTURE:
        // The text itself is compared, not a number read from it, so "01" and an empty value are
        // refused too.
        if (given.value != "1" && given.value != "2") {
            return false;
        }
        options.picture = given.value == "1" ? 1 : 2;
        return true;
    }
    // Each case returns, so this is reached only by a setting outside the enum.
    return false;
}

} // namespace

// Starts from the defaults of IntroOptions, so an option that is not given keeps its default. The
// callback writes straight into the local options, which are returned once the reading is over.
IntroOptions parseCommandLine(std::span<const std::string_view> arguments) {
    IntroOptions options;
    readCommandLine(OPTIONS, arguments,
                    [&options](const GivenOption& given) { return take(given, options); });
    return options;
}

std::string introHelp() {
    // The raw string begins right after the program's name, so the usage line goes on with "
    // [OPTION]..." and the line breaks below are printed as they stand.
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
    // The list comes from EXIT_CODES, so a code added there appears in the help without a change
    // here.
    for (const ExitCodeNote& code : EXIT_CODES) {
        std::string number = std::to_string(code.code);
        // Pads the number to five characters so that the meanings line up: "0" gives two spaces,
        // the 0, four spaces and then the text. A number of more than five digits would be cut.
        number.resize(5, ' ');
        help += "  " + number + std::string(code.meaning) + "\n";
    }
    return help;
}
