// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/program_exit.h"
#include "console/user_error.h"
#include "driver/run_intro.h"
#include "front_end.h"
#include "hosts/alsa_audio/alsa_speaker.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_host.h"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

// Nothing to show the intro on, or a front end asked for that cannot be had.
constexpr int EXIT_NO_FRONT_END = 1;

struct NoFrontEnd : UserError {
    using UserError::UserError;
};

std::unique_ptr<ConsoleHost> openHost(SpeakerOutput& speaker) {
    const FrontEndChoice choice = frontEndChoice(std::getenv(FRONT_END_VARIABLE));
    if (choice.error) {
        throw NoFrontEnd(*choice.error);
    }
    std::string noWindow;
    if (choice.forced != FrontEnd::Terminal) {
        if (choice.forced == FrontEnd::Window ||
            displayAtHand(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
            try {
                return std::make_unique<WindowHost>(speaker);
            } catch (const NoWindow& error) {
                if (choice.forced == FrontEnd::Window) {
                    throw NoFrontEnd(error.what());
                }
                noWindow = error.what();
            }
        }
    }
    try {
        return std::make_unique<TerminalHost>(speaker);
    } catch (const NoTerminal& error) {
        throw NoFrontEnd(noWindow.empty() ? error.what() : noWindow + ", and " + error.what());
    }
}

} // namespace

int main() {
    // The sound device opens beside the front end: the schedule starts with the host, and
    // the speaker joins it once its stream runs.
    AlsaSpeaker speaker;
    std::unique_ptr<ConsoleHost> host;
    try {
        host = openHost(speaker);
    } catch (const NoFrontEnd& error) {
        std::cerr << "intro: " << error.what() << '\n';
        return EXIT_NO_FRONT_END;
    }
    int exitCode = 0;
    try {
        runIntro(*host);
    } catch (const ProgramExit& exit) {
        exitCode = exit.code;
    }
    // The host puts its screen back before anything more is said.
    host.reset();
    if (const auto note = speaker.silentNote()) {
        std::cerr << "intro: " << *note << '\n';
    }
    return exitCode;
}
