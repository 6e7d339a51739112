#include "console/program_exit.h"
#include "driver/run_intro.h"
#include "hosts/terminal/terminal_host.h"
#include "silent_speaker.h"

#include <iostream>
#include <memory>

namespace {

// Nothing to show the intro on.
constexpr int EXIT_NO_FRONT_END = 1;

// The front end the intro is shown on. There is only the terminal so far.
std::unique_ptr<ConsoleHost> openHost(SpeakerOutput& speaker) {
    return std::make_unique<TerminalHost>(speaker);
}

} // namespace

int main() {
    SilentSpeaker speaker;
    std::unique_ptr<ConsoleHost> host;
    try {
        host = openHost(speaker);
    } catch (const NoTerminal& error) {
        std::cerr << "intro: " << error.what() << '\n';
        return EXIT_NO_FRONT_END;
    }
    int exitCode = 0;
    try {
        runIntro(*host);
    } catch (const ProgramExit& exit) {
        exitCode = exit.code;
    }
    // The host puts the terminal back before the process ends.
    host.reset();
    return exitCode;
}
