// SPDX-License-Identifier: GPL-2.0-or-later
// The built programs run as a user runs them, each output read apart.
#include "build_info.h"
#include "support/program_process.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs the program with no terminal and no display, its input from /dev/null; then
// whatever more the test sets up.
ProgramRun run(const char* program, const std::vector<std::string>& arguments,
               const ChildSetup& more = {}) {
    const std::filesystem::path runtimeDirectory =
        std::filesystem::temp_directory_path() / ("intro-program-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtimeDirectory);
    ProgramRun result = runProgram(program, arguments, [&runtimeDirectory, &more] {
        setsid(); // no controlling terminal
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("INTRO_FRONTEND");
        // As a login session sets it: without it, the Wayland library SDL probes says so.
        setenv("XDG_RUNTIME_DIR", runtimeDirectory.c_str(), 0);
        if (more) {
            more();
        }
    });
    std::filesystem::remove_all(runtimeDirectory);
    return result;
}

struct Program {
    const char* path;
    std::string_view name;
};

const Program PROGRAMS[] = {{INTRO_PATH, INTRO_PROGRAM}, {INTRO_CAPTURE_PATH, CAPTURE_PROGRAM}};

TEST(Programs, VersionIsNameAndVersionThenTheLicence) {
    for (const Program& program : PROGRAMS) {
        const ProgramRun version = run(program.path, {"--version"});
        EXPECT_EQ(version.exitCode(), 0) << program.name;
        EXPECT_EQ(version.errors, "") << program.name;
        const std::string firstLine = std::string(program.name) + " " + std::string(INTRO_VERSION);
        EXPECT_EQ(version.output.substr(0, version.output.find('\n')), firstLine);
        EXPECT_NE(version.output.find("GPL-2.0-or-later"), std::string::npos) << version.output;
    }
}

TEST(Programs, HelpGoesToStandardOutput) {
    for (const Program& program : PROGRAMS) {
        const ProgramRun help = run(program.path, {"--help"});
        EXPECT_EQ(help.exitCode(), 0) << program.name;
        EXPECT_EQ(help.errors, "") << program.name;
        EXPECT_EQ(help.output.rfind("Usage: " + std::string(program.name) + " [OPTION]...\n", 0),
                  0u)
            << help.output;
        EXPECT_NE(help.output.find("Exit status:\n"), std::string::npos) << help.output;
        // Read in an 80-column terminal, a line of 80 or more wraps.
        std::istringstream lines(help.output);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LT(line.size(), 80u) << program.name << ": " << line;
        }
    }
}

TEST(Programs, ShortOptionsAsTheLongOnes) {
    for (const Program& program : PROGRAMS) {
        const ProgramRun help = run(program.path, {"-h"});
        EXPECT_EQ(help.exitCode(), 0) << program.name << ": " << help.errors;
        EXPECT_EQ(help.output, run(program.path, {"--help"}).output);
        const ProgramRun version = run(program.path, {"-V"});
        EXPECT_EQ(version.exitCode(), 0) << program.name << ": " << version.errors;
        EXPECT_EQ(version.output, run(program.path, {"--version"}).output);
    }
}

std::string tryHelp(std::string_view program) {
    return "Try '" + std::string(program) + " --help' for more information.\n";
}

// One grammar for both: the reason, and a line that points to --help.
TEST(Programs, UsageErrorIsTwoLinesOnStandardErrorAndExitCodeTwo) {
    const struct {
        const Program& program;
        std::vector<std::string> arguments;
        std::string firstLine;
    } cases[] = {
        {PROGRAMS[0], {"--bogus"}, "iron-vanguards: unknown option '--bogus'"},
        {PROGRAMS[0],
         {"--window", "--terminal"},
         "iron-vanguards: '--window' and '--terminal' cannot both be given"},
        {PROGRAMS[0],
         {"--colors=88"},
         "iron-vanguards: option '--colors' takes auto, truecolor, 256 or 16, not '88'"},
        {PROGRAMS[1], {"--bogus"}, "iron-vanguards-capture: unknown option '--bogus'"},
        {PROGRAMS[1],
         {"--until=10", "--picture=3"},
         "iron-vanguards-capture: option '--picture' takes 1 or 2, not '3'"},
        {PROGRAMS[1],
         {"--until", "10", "--key-at", "11"},
         "iron-vanguards-capture: --key-at 11 is after the run stops (--until 10): that key "
         "would never come"},
    };
    for (const auto& c : cases) {
        const ProgramRun refused = run(c.program.path, c.arguments);
        EXPECT_EQ(refused.exitCode(), 2) << c.firstLine;
        EXPECT_EQ(refused.output, "");
        EXPECT_EQ(refused.errors, c.firstLine + "\n" + tryHelp(c.program.name));
    }
}

// What comes from outside is quoted, so that none of it reaches the terminal as a control:
// here, one that would set the terminal's title.
TEST(Programs, MessagesQuoteArgumentsFileNamesAndTheEnvironment) {
    const std::string title = "\x1b]0;PWNED\a";
    const std::string shown = "$'\\033'']0;PWNED'$'\\a'";
    const struct {
        const Program& program;
        std::vector<std::string> arguments;
        const char* variable; // set to the title, when not null
        std::string errors;
    } cases[] = {
        {PROGRAMS[0],
         {"--colors", title},
         nullptr,
         "iron-vanguards: option '--colors' takes auto, truecolor, 256 or 16, not " + shown + "\n" +
             tryHelp(INTRO_PROGRAM)},
        {PROGRAMS[0],
         {"--" + title},
         nullptr,
         "iron-vanguards: unknown option '--'" + shown + "\n" + tryHelp(INTRO_PROGRAM)},
        {PROGRAMS[0],
         {"--mute"},
         "INTRO_FRONTEND",
         "iron-vanguards: INTRO_FRONTEND must be window or terminal, not " + shown + "\n"},
        {PROGRAMS[1],
         {"--until", title},
         nullptr,
         "iron-vanguards-capture: option '--until' takes milliseconds from 0 to 1000000000000, "
         "not " +
             shown + "\n" + tryHelp(CAPTURE_PROGRAM)},
        {PROGRAMS[1],
         {"--until", "10", "--tones", "/nonexistent/" + title},
         nullptr,
         "iron-vanguards-capture: cannot write '/nonexistent/'" + shown +
             ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun refused = run(c.program.path, c.arguments, [&c, &title] {
            if (c.variable != nullptr) {
                setenv(c.variable, title.c_str(), 1);
            }
        });
        EXPECT_EQ(refused.exitCode(), 2) << c.errors;
        EXPECT_EQ(refused.errors, c.errors);
    }
}

// As coreutils' programs do: output that is lost is an error, not a success.
TEST(Programs, StandardOutputThatCannotBeWrittenIsOneLineAndExitCodeTwo) {
    const auto toFullDevice = [] {
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        dup2(full, STDOUT_FILENO);
    };
    const struct {
        const Program& program;
        std::vector<std::string> arguments;
    } cases[] = {
        {PROGRAMS[0], {"--help"}},
        {PROGRAMS[0], {"--version"}},
        {PROGRAMS[1], {"--help"}},
        {PROGRAMS[1], {"--version"}},
        // The result line, "stopped at 10", that a script reads.
        {PROGRAMS[1], {"--until", "10"}},
    };
    for (const auto& c : cases) {
        const ProgramRun lost = run(c.program.path, c.arguments, toFullDevice);
        EXPECT_EQ(lost.exitCode(), 2) << c.program.name << " " << c.arguments[0];
        EXPECT_EQ(lost.errors, std::string(c.program.name) +
                                   ": cannot write the standard output: No space left on device\n");
    }
}

// Started with its standard output closed, a program that writes nothing there is not
// failed for it; one that had something to write there is.
TEST(Programs, AClosedStandardOutputIsAnErrorOnlyWhenSomethingWasToBeWritten) {
    const auto closed = [] { close(STDOUT_FILENO); };
    const ProgramRun refused = run(INTRO_PATH, {"--bogus"}, closed);
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_EQ(refused.errors,
              "iron-vanguards: unknown option '--bogus'\n" + tryHelp(INTRO_PROGRAM));
    const ProgramRun help = run(INTRO_PATH, {"--help"}, closed);
    EXPECT_EQ(help.exitCode(), 2);
    EXPECT_EQ(help.errors,
              "iron-vanguards: cannot write the standard output: Bad file descriptor\n");
}

// The variable is part of how the intro is started, as its options are.
TEST(Programs, AFrontEndTheEnvironmentNamesThatIsNotKnownIsAUsageError) {
    const auto unknown = [] { setenv("INTRO_FRONTEND", "console", 1); };
    const ProgramRun refused = run(INTRO_PATH, {"--mute"}, unknown);
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.errors,
              "iron-vanguards: INTRO_FRONTEND must be window or terminal, not 'console'\n");
    // An option that chooses leaves the variable unread.
    const ProgramRun chosen = run(INTRO_PATH, {"--window", "--mute"}, unknown);
    EXPECT_EQ(chosen.exitCode(), 1) << chosen.errors;
}

// Asked for a window where there is no display, it does not fall back to the terminal.
TEST(Programs, IntroWindowWithoutADisplayIsNoFrontEnd) {
    const ProgramRun refused = run(INTRO_PATH, {"--window", "--mute"});
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.errors.rfind("iron-vanguards: no window: ", 0), 0u) << refused.errors;
    EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1) << refused.errors;
}

// A run that cannot show the intro (no terminal to draw on, no window) loads no sound
// module: the sound device is opened only once a front end runs. The dynamic loader's
// own account (LD_DEBUG=files) lists every library loaded, the modules among them.
TEST(Programs, IntroWithNoFrontEndLoadsNoSoundModule) {
    const struct {
        std::vector<std::string> arguments;
        const char* terminal;
    } cases[] = {{{}, "dumb"}, {{"--window"}, "xterm-256color"}};
    for (const auto& c : cases) {
        const ProgramRun refused = runProgram(INTRO_PATH, c.arguments, [&c] {
            setsid();
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("INTRO_FRONTEND");
            setenv("TERM", c.terminal, 1);
            setenv("LD_DEBUG", "files", 1);
        });
        EXPECT_EQ(refused.exitCode(), 1) << c.terminal;
        EXPECT_NE(refused.errors.find("iron-vanguards: no "), std::string::npos) << refused.errors;
        for (const char* module : {INTRO_PULSE_MODULE, INTRO_ALSA_MODULE}) {
            EXPECT_EQ(refused.errors.find(module), std::string::npos) << module << " loaded";
        }
    }
}

// The program links no display library, so that it starts in a terminal on a machine that
// has none: the window front end, with SDL and the display's libraries under it, is a
// module it loads only for a window. Nor does it link a sound library: each way to a
// device is a module too, and libpulse would bring X11's libraries. Without the window
// module beside it (nor installed), a window cannot be had, and it says so in one line.
TEST(Programs, IntroLinksNoDisplayOrSoundLibraryAndSaysWhenTheWindowModuleIsMissing) {
    const ProgramRun libraries = run("/usr/bin/ldd", {INTRO_PATH});
    ASSERT_EQ(libraries.exitCode(), 0) << libraries.errors;
    for (const char* display :
         {"libSDL2", "libX11", "libxcb", "libwayland", "libpulse", "libasound"}) {
        EXPECT_EQ(libraries.output.find(display), std::string::npos) << display << " in\n"
                                                                     << libraries.output;
    }

    const std::filesystem::path alone = std::filesystem::temp_directory_path() /
                                        ("intro-without-module-" + std::to_string(getpid()));
    std::filesystem::create_directories(alone);
    const std::filesystem::path program = alone / "iron-vanguards";
    std::filesystem::copy_file(INTRO_PATH, program,
                               std::filesystem::copy_options::overwrite_existing);
    const ProgramRun refused = run(program.c_str(), {"--window", "--mute"});
    std::filesystem::remove_all(alone);
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_EQ(refused.errors,
              "iron-vanguards: no window: cannot load the window front end (not found)\n");
}

// A window module cut short, as by a full disk or an interrupted copy, is refused before
// it is mapped (whose pages past the file's end would end the program with SIGBUS), in one
// line that names it: cut within the header, within the code, between the code and the
// section table, and by its last byte.
TEST(Programs, IntroRefusesAWindowModuleCutShortAndNamesIt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("intro-cut-module-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "iron-vanguards";
    std::filesystem::copy_file(INTRO_PATH, program);
    const std::filesystem::path module = folder / INTRO_WINDOW_MODULE;
    std::ifstream whole(INTRO_WINDOW_MODULE_PATH, std::ios::binary);
    const std::string contents(std::istreambuf_iterator<char>(whole), {});
    for (const std::size_t bytes :
         {std::size_t{40}, std::size_t{4096}, contents.size() / 2, contents.size() - 1}) {
        std::ofstream(module, std::ios::binary | std::ios::trunc) << contents.substr(0, bytes);
        const ProgramRun refused = run(program.c_str(), {"--window", "--mute"});
        EXPECT_EQ(refused.exitCode(), 1) << bytes << " bytes";
        EXPECT_EQ(refused.errors.rfind("iron-vanguards: no window: cannot load the window "
                                       "front end ('" +
                                           module.string() + "' is cut short: ",
                                       0),
                  0u)
            << bytes << " bytes: " << refused.errors;
        EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1)
            << refused.errors;
    }
    std::filesystem::remove_all(folder);
}

// The folder the program was put in reaches the message through the dynamic loader's own
// text, which names the module it could not load: a program, not a module, here.
TEST(Programs, IntroQuotesTheModuleTheLoaderRefused) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("intro-\x1b]0;PWNED\a-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "iron-vanguards";
    std::filesystem::copy_file(INTRO_PATH, program);
    std::filesystem::copy_file(INTRO_PATH, folder / INTRO_WINDOW_MODULE);
    const ProgramRun refused = run(program.c_str(), {"--window", "--mute"});
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_EQ(refused.errors.find('\x1b'), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find("$'\\033'"), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find("iron-vanguards-window.so': "), std::string::npos)
        << refused.errors;
    std::filesystem::remove_all(folder);
}

} // namespace
