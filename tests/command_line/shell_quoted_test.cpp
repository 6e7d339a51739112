// SPDX-License-Identifier: GPL-2.0-or-later
// Outside text as the messages quote it: what it looks like, that a shell reads it back as
// it was, and that no byte of a control gets through.
#include "command_line/shell_quoted.h"
#include "support/program_process.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct Quoting {
    std::string_view text;
    std::string_view shown;
};

void PrintTo(const Quoting& quoting, std::ostream* out) {
    *out << quoting.shown;
}

class QuotedText : public testing::TestWithParam<Quoting> {};

TEST_P(QuotedText, IsShownSoAndReadBackAsItWasByAShell) {
    const std::string shown = shellQuoted(GetParam().text);
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](char c) {
        return c >= 0x20 && c < 0x7F;
    })) << shown;
    const ProgramRun shell = runProgram("/bin/bash", {"-c", "printf %s " + shown});
    ASSERT_EQ(shell.exitCode(), 0) << shell.errors;
    EXPECT_EQ(shell.output, GetParam().text);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    HostileAndPlain, QuotedText,
    testing::Values(Quoting{"--bogus", "'--bogus'"}, Quoting{"", "''"}, Quoting{"a b", "'a b'"},
                    Quoting{"$HOME `x` \\ \"!", "'$HOME `x` \\ \"!'"}, Quoting{"it's", "\"it's\""},
                    Quoting{"it's $HOME", "'it'$'\\'''s $HOME'"}, Quoting{"'", "\"'\""},
                    // A terminal's title set, as an argument could do it.
                    Quoting{"\x1b]0;PWNED\a", "$'\\033'']0;PWNED'$'\\a'"},
                    Quoting{"a\nb", "'a'$'\\n''b'"}, Quoting{"\t\r\b\f\v", "$'\\t\\r\\b\\f\\v'"},
                    Quoting{"\x7f", "$'\\177'"}, Quoting{"\x01", "$'\\001'"},
                    // Past ASCII, a byte may be a control to the terminal (0x9B is an 8-bit
                    // terminal's CSI), so each one is escaped, UTF-8 or not.
                    Quoting{"x\x9b"
                            "2J",
                            "'x'$'\\233''2J'"},
                    Quoting{"caf\xc3\xa9", "'caf'$'\\303\\251'"}));

} // namespace
