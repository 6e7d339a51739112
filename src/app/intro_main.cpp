// SPDX-License-Identifier: GPL-2.0-or-later
#include "build_info.h"
#include "command_line.h"
#include "command_line/program_output.h"
#include "command_line/standard_output.h"
#include "console/program_exit.h"
#include "console/user_error.h"
#include "exit_codes.h"
#include "front_end.h"
#include "hosts/speaker/live_speaker.h"
#include "hosts/terminal/terminal_host.h"
#include "show/run_intro.h"
#include "sound/muted_speaker.h"
#include "sound_device.h"
#include "window_module_loader.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace {

struct NoFrontEnd : UserError {
    using UserError::UserError;
};

std::unique_ptr<ConsoleHost> openHost(SpeakerOutput& speaker, const IntroOptions& options) {
    if (options.frontEnd != FrontEnd::Terminal) {
        if (options.frontEnd == FrontEnd::Window ||
            displayAtHand(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
            try {
                return openWindowHost(speaker, WindowSettings{options.fullScreen});
            } catch (const NoWindow& error) {
                if (options.frontEnd == FrontEnd::Window) {
                    throw NoFrontEnd(error.what());
                }
                // Said before the terminal takes the screen: it is there again when the
                // terminal is given back.
                sayLine(INTRO_PROGRAM, error.what());
            }
        }
    }
    const ColorMode colors =
        options.colors.value_or(colorModeFor(std::getenv("COLORTERM"), std::getenv("TERM")));
    try {
        return std::make_unique<TerminalHost>(speaker, TerminalSettings{colors});
    } catch (const NoTerminal& error) {
        throw NoFrontEnd(error.what());
    }
}

// The options of the command line, with the front end INTRO_FRONTEND chooses where none
// does; the exit code when the intro is not to run, after what it printed.
std::optional<int> readOptions(std::span<char*> argv, IntroOptions& options) {
    try {
        // A program may be started with no name at all.
        const std::span<char*> after = argv.subspan(std::min<std::size_t>(argv.size(), 1));
        const std::vector<std::string_view> arguments(after.begin(), after.end());
        options = parseCommandLine(arguments);
    } catch (const CommandLineError& error) {
        sayUsageError(INTRO_PROGRAM, error.what());
        return EXIT_USAGE;
    }
    if (options.help) {
        printOut(introHelp());
        return 0;
    }
    if (options.version) {
        printOut(std::string(INTRO_PROGRAM) + " " + std::string(INTRO_VERSION) + "\n");
        printOut(LICENCE_NOTE);
        return 0;
    }
    if (!options.frontEnd) {
        const FrontEndChoice choice = frontEndChoice(std::getenv(FRONT_END_VARIABLE));
        if (choice.error) {
            sayLine(INTRO_PROGRAM, *choice.error);
            return EXIT_USAGE;
        }
        options.frontEnd = choice.forced;
    }
    return std::nullopt;
}

int runProgram(std::span<char*> argv) {
    IntroOptions options;
    if (const std::optional<int> exitCode = readOptions(argv, options)) {
        return *exitCode;
    }

    // The sound device opens beside the front end, on the speaker's own thread, once the
    // front end runs (a program that cannot show the intro loads no sound library): the
    // schedule starts with the host, and the speaker joins it once its stream runs.
    std::optional<LiveSpeaker> liveSpeaker;
    MutedSpeaker mutedSpeaker;
    SpeakerOutput& speaker = options.mute ? static_cast<SpeakerOutput&>(mutedSpeaker)
                                          : liveSpeaker.emplace(soundDeviceOpener());
    std::unique_ptr<ConsoleHost> host;
    try {
        host = openHost(speaker, options);
    } catch (const NoFrontEnd& error) {
        sayLine(INTRO_PROGRAM, error.what());
        return EXIT_NO_FRONT_END;
    }
    if (liveSpeaker) {
        liveSpeaker->start();
    }
    int exitCode = 0;
    std::string ending;
    try {
        runIntro(*host, options.picture);
    } catch (const ProgramExit& exit) {
        exitCode = exit.code;
    } catch (const DisplayClosed& closed) {
        exitCode = EXIT_DISPLAY_CLOSED;
        ending = closed.what();
    }
    // The host puts its screen back before anything more is said.
    host.reset();
    if (!ending.empty()) {
        sayLine(INTRO_PROGRAM, ending);
    }
    if (const auto note = liveSpeaker ? liveSpeaker->silentNote() : std::nullopt) {
        sayLine(INTRO_PROGRAM, *note);
    }
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    const int exitCode = runProgram(std::span(argv, static_cast<std::size_t>(argc)));
    return exitClosingStandardOutput(INTRO_PROGRAM, exitCode, EXIT_USAGE);
}
