// SPDX-License-Identifier: GPL-2.0-or-later
// The intro's option parser: what each command line sets, and the one line of each usage
// error.
#include "command_line.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

// Runs the option parser over two tables, one of command lines it takes and one of those it
// refuses, and checks the help text apart. A row of the first pairs arguments with the whole
// IntroOptions they must give, built by with() from a default one, so a field the row leaves alone
// is checked to have kept its default. A row of the second pairs arguments with the exact text of
// the CommandLineError that parse() must let through. Each table feeds a parameterized suite of
// its own, whose test reads its row with GetParam().
struct Accepted {
    // Views of string literals, which last as long as the program, so GoogleTest can copy and keep
    // a row freely.
    std::vector<std::string_view> arguments;
    IntroOptions expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Accepted. The brackets keep argument borders visible: {"--colors", "16"} prints as
// [--colors][16], and an empty argument as [].
void PrintTo(const Accepted& accepted, std::ostream* out) {
    for (const std::string_view argument : accepted.arguments) {
        *out << "[" << argument << "]";
    }
}

// The list holds no program name: an empty one, as in the first accepted row, is a command line
// without options.
IntroOptions parse(const std::vector<std::string_view>& arguments) {
    return parseCommandLine(arguments);
}

// Takes a plain function pointer, to which a lambda converts only when it captures nothing, so a
// row's expectation cannot depend on anything outside the row.
IntroOptions with(void (*change)(IntroOptions&)) {
    IntroOptions options;
    change(options);
    return options;
}

class CommandLineAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(CommandLineAccepts, AndSetsWhatItSays) {
    // A CommandLineError is not caught here: GoogleTest reports it as a failure of this row.
    const IntroOptions options = parse(GetParam().arguments);
    const IntroOptions& expected = GetParam().expected;
    // Compared field by field, so that a failure names the field. A field added to IntroOptions
    // goes unchecked until it gets a line here.
    EXPECT_EQ(options.help, expected.help);
    EXPECT_EQ(options.version, expected.version);
    EXPECT_EQ(options.frontEnd, expected.frontEnd);
    EXPECT_EQ(options.fullScreen, expected.fullScreen);
    EXPECT_EQ(options.mute, expected.mute);
    EXPECT_EQ(options.colors, expected.colors);
    EXPECT_EQ(options.picture, expected.picture);
}

// The empty command line and --colors=auto both expect a default IntroOptions, so auto has to be
// the value colors starts with.
INSTANTIATE_TEST_SUITE_P(
    EveryOption, CommandLineAccepts,
    testing::Values(
        Accepted{{}, {}}, Accepted{{"-h"}, with([](IntroOptions& o) { o.help = true; })},
        Accepted{{"--help"}, with([](IntroOptions& o) { o.help = true; })},
        Accepted{{"-V"}, with([](IntroOptions& o) { o.version = true; })},
        Accepted{{"--version"}, with([](IntroOptions& o) { o.version = true; })},
        Accepted{{"--window"}, with([](IntroOptions& o) { o.frontEnd = FrontEnd::Window; })},
        Accepted{{"--terminal"}, with([](IntroOptions& o) { o.frontEnd = FrontEnd::Terminal; })},
        Accepted{{"--fullscreen"}, with([](IntroOptions& o) { o.fullScreen = true; })},
        Accepted{{"--mute"}, with([](IntroOptions& o) { o.mute = true; })},
        Accepted{{"--colors=auto"}, {}}, Accepted{{"--colors=truecolor"}, with([](IntroOptions& o) {
                                                      o.colors = ColorMode::TrueColor;
                                                  })},
        Accepted{{"--colors=256"}, with([](IntroOptions& o) { o.colors = ColorMode::Palette256; })},
        Accepted{{"--colors", "16"},
                 with([](IntroOptions& o) { o.colors = ColorMode::SixteenColors; })},
        Accepted{{"--picture=1"}, with([](IntroOptions& o) { o.picture = 1; })},
        Accepted{{"--picture", "2"}, with([](IntroOptions& o) { o.picture = 2; })},
        // Given twice alike is given once; -- ends the options.
        Accepted{{"--mute", "--mute", "--picture=2", "--picture", "2", "--"},
                 with([](IntroOptions& o) {
                     // The value is joined by = in one spelling and is the next argument in the
                     // other: the values have to agree, not the texts.
                     o.mute = true;
                     o.picture = 2;
                 })},
        Accepted{{"--window", "--fullscreen", "--mute", "--colors=256", "--picture=1"},
                 with([](IntroOptions& o) {
                     // Five options that set a field each, to show that none undoes another.
                     o.frontEnd = FrontEnd::Window;
                     o.fullScreen = true;
                     o.mute = true;
                     o.colors = ColorMode::Palette256;
                     o.picture = 1;
                 })},
        // --help and --version act where they stand; nothing after them is read.
        Accepted{{"--mute", "--help", "--bogus", "--version"}, with([](IntroOptions& o) {
                     // --mute stands before --help and is kept. --bogus, an error by itself,
                     // stands after it and is not reported, and --version does not set its field.
                     o.mute = true;
                     o.help = true;
                 })},
        Accepted{{"-Vh"}, with([](IntroOptions& o) { o.version = true; })},
        Accepted{{"-hx"}, with([](IntroOptions& o) { o.help = true; })},
        Accepted{{"--version", "--window", "--terminal"},
                 with([](IntroOptions& o) { o.version = true; })}));

struct Refused {
    std::vector<std::string_view> arguments;
    // The message as the exception carries it, without the program's name in front or the hint to
    // --help that the printed error has.
    std::string line;
};

// Leaves out the expected line, which a failed comparison shows anyway.
void PrintTo(const Refused& refused, std::ostream* out) {
    for (const std::string_view argument : refused.arguments) {
        *out << "[" << argument << "]";
    }
}

// A class of its own, because a TestWithParam has one parameter type.
class CommandLineRefuses : public testing::TestWithParam<Refused> {};

TEST_P(CommandLineRefuses, WithOneLine) {
    try {
        parse(GetParam().arguments);
        // FAIL() records the failure and returns; it throws nothing that the handler below could
        // take for a refusal.
        FAIL() << "accepted";
    } catch (const CommandLineError& error) {
        EXPECT_EQ(error.what(), GetParam().line);
    }
}

// Conflicts name the two options in the order given, and with their values joined by =, however
// they were typed: --colors 256 is reported as '--colors=256'. An option that needs a value takes
// the next argument even if it looks like an option, so --colors --mute complains of the value
// '--mute'. An empty value after = still counts as a value: --help= is refused for having one, and
// --colors= for having a wrong one. Values are matched as text, so 01 is not 1.
INSTANTIATE_TEST_SUITE_P(
    EveryUsageError, CommandLineRefuses,
    testing::Values(
        Refused{{"--bogus"}, "unknown option '--bogus'"},
        Refused{{"--bogus=1"}, "unknown option '--bogus'"},
        // No abbreviations: a later option could make one ambiguous.
        Refused{{"--win"}, "unknown option '--win'"}, Refused{{"-x"}, "unknown option '-x'"},
        Refused{{"-xh"}, "unknown option '-x'"}, Refused{{"-m"}, "unknown option '-m'"},
        Refused{{"--mute=yes"}, "option '--mute' takes no value"},
        Refused{{"--help="}, "option '--help' takes no value"},
        Refused{{"--colors"},
                "option '--colors' needs a value: auto, "
                "truecolor, 256 or 16"},
        Refused{{"--picture"}, "option '--picture' needs a value: 1 or 2"},
        Refused{{"--colors=88"},
                "option '--colors' takes auto, truecolor, 256 "
                "or 16, not '88'"},
        Refused{{"--colors="},
                "option '--colors' takes auto, truecolor, 256 "
                "or 16, not ''"},
        Refused{{"--colors", "--mute"},
                "option '--colors' takes auto, "
                "truecolor, 256 or 16, not '--mute'"},
        Refused{{"--picture=3"}, "option '--picture' takes 1 or 2, not '3'"},
        Refused{{"--picture", "01"}, "option '--picture' takes 1 or 2, not '01'"},
        Refused{{"--window", "--terminal"}, "'--window' and '--terminal' cannot both be given"},
        Refused{{"--terminal", "--mute", "--window"},
                "'--terminal' and '--window' cannot both be given"},
        Refused{{"--colors=16", "--colors", "256"},
                "'--colors=16' and '--colors=256' cannot both be given"},
        Refused{{"--colors=auto", "--colors=truecolor"},
                "'--colors=auto' and '--colors=truecolor' cannot both be given"},
        Refused{{"--picture=1", "--picture=2"},
                "'--picture=1' and '--picture=2' cannot both be given"},
        Refused{{"show"}, "unexpected argument 'show'"}, Refused{{"-"}, "unexpected argument '-'"},
        Refused{{""}, "unexpected argument ''"},
        Refused{{"--mute", "--", "--help"}, "unexpected argument '--help'"},
        // An error before --help is still an error.
        Refused{{"--bogus", "--help"}, "unknown option '--bogus'"}));

// Every option in the parser's table is in the help, with its values.
TEST(CommandLine, HelpNamesEveryOptionValueAndExitCode) {
    const std::string help = introHelp();
    // With 0 as its second argument rfind() tries the start of the text alone, so a result of 0
    // means the help begins with this line.
    EXPECT_EQ(help.rfind("Usage: iron-vanguards [OPTION]...\n", 0), 0u);
    // Checks presence, not order. The exit codes are sought with the line break before them and
    // the spaces after, so that the same digit elsewhere, such as the 1 in --picture=1|2, does not
    // count.
    for (const char* text : {"-h, --help",
                             "-V, --version",
                             "--window",
                             "--terminal",
                             "--fullscreen",
                             "--mute",
                             "--colors=WHICH",
                             "auto",
                             "truecolor, 256 or 16",
                             "--picture=1|2",
                             "INTRO_FRONTEND",
                             "DISPLAY",
                             "WAYLAND_DISPLAY",
                             "COLORTERM",
                             "TERM",
                             "LC_ALL, LC_CTYPE, LANG",
                             "PULSE_SERVER, PULSE_SINK",
                             "\n  0    ",
                             "\n  1    ",
                             "\n  2    ",
                             "\n  3    ",
                             "\n  255  "}) {
        EXPECT_NE(help.find(text), std::string::npos) << text;
    }
}

} // namespace
