// SPDX-License-Identifier: GPL-2.0-or-later
#include "command_line/program_output.h"

#include "command_line/option_grammar.h"

#include <cstdio>

namespace {

void print(std::FILE* stream, std::string_view text) {
    // Ignored: standard output's failure is found when it is closed, and standard error's
    // has nowhere left to be said.
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stream));
}

} // namespace

void printOut(std::string_view text) {
    print(stdout, text);
}

void sayLine(std::string_view program, std::string_view line) {
    print(stderr, std::string(program) + ": " + std::string(line) + "\n");
}

void sayUsageError(std::string_view program, std::string_view reason) {
    sayLine(program, reason);
    print(stderr, tryHelpLine(program) + "\n");
}
