// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/user_error.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

// How an option is given.
enum class OptionKind {
    Flag,   // with no value
    Final,  // with no value, and nothing after it is read: --help, --version
    Value,  // with a value; given again, only with the same value
    Values, // with a value each time it is given
};

// One option of a program's table.
struct OptionRule {
    // What the option sets, in the program's own numbers. Options of one setting exclude
    // each other unless they give it the same value (a flag's value is its long name).
    int setting;
    std::string_view longName; // after "--"
    char shortName;            // after "-", for an option with no value; 0 for none
    OptionKind kind;
    std::string_view takes; // what its value may be, as the messages say it: "1 or 2"
};

// One option as the command line gave it.
struct GivenOption {
    const OptionRule* rule;
    std::string_view value; // a flag's is its long name
};

// A command line the program cannot run; what() says why in one line.
struct CommandLineError : UserError {
    using UserError::UserError;
};

// Takes one option into the program's settings: false when the value is not one the
// option takes.
using TakeOption = std::function<bool(const GivenOption&)>;

// Reads the arguments after the program's name, GNU style, and hands take each option in
// order: "--colors=16" or "--colors 16", short options alone or bundled ("-hV"), "--"
// before operands, of which the programs take none. No long option is abbreviated: one
// added later could make an abbreviation mean another. Reading ends after a Final option,
// and what follows it is not looked at. Throws CommandLineError.
void readCommandLine(std::span<const OptionRule> rules, std::span<const std::string_view> arguments,
                     const TakeOption& take);

// "option '--picture' takes 1 or 2, not '3'", for a value found wrong by what else the
// command line says.
CommandLineError valueRefused(std::string_view longName, std::string_view takes,
                              std::string_view value);

// The second line of every usage error: "Try 'PROGRAM --help' for more information."
std::string tryHelpLine(std::string_view program);
