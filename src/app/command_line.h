// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "command_line/option_grammar.h"
#include "front_end.h"
#include "hosts/terminal/color_sequences.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// What the command line asks of the intro.
struct IntroOptions {
    bool help = false;                // print the help and exit
    bool version = false;             // print the version and exit
    std::optional<FrontEnd> frontEnd; // otherwise INTRO_FRONTEND, then the display decides
    bool fullScreen = false;
    bool mute = false;               // no sound device is opened
    std::optional<ColorMode> colors; // otherwise what the environment vouches for
    std::optional<int> picture;      // 1 or 2; otherwise chosen at random
};

// Reads the arguments after the program name by the grammar of command_line/option_grammar.h.
// --help and --version take effect where they stand: what follows them is not read.
// Throws CommandLineError.
IntroOptions parseCommandLine(std::span<const std::string_view> arguments);

// What --help prints.
std::string introHelp();
