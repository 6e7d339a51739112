// SPDX-License-Identifier: GPL-2.0-or-later
// The grammar on a table of its own: each kind of option, and the lines it refuses with.
// The programs' own tables are tested with their options.
#include "command_line/option_grammar.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Two rules below share VOLUME: options of one setting that say different things cannot both be
// given, which is how --loud and --quiet come to exclude each other.
enum Setting : int { HELP, VOLUME, LEVEL, AT };

// A 0 means the option has no letter. The last column is the wording the refusals use, as in
// "takes 1, 2 or 3, not '4'". A Value option may be repeated only with the same value, a Values
// option such as --at with different ones.
constexpr std::array<OptionRule, 5> RULES{{
    {HELP, "help", 'h', OptionKind::Final, {}},
    {VOLUME, "loud", 'l', OptionKind::Flag, {}},
    {VOLUME, "quiet", 'q', OptionKind::Flag, {}},
    {LEVEL, "level", 0, OptionKind::Value, "1, 2 or 3"},
    {AT, "at", 0, OptionKind::Values, "a time"},
}};

// Each option taken, as "name=value"; a level other than 1, 2 or 3 is refused.
std::vector<std::string> read(const std::vector<std::string_view>& arguments) {
    std::vector<std::string> taken;
    // Returning false refuses the value, and the grammar turns that into its "takes ..., not ..."
    // error. A flag arrives with its long name as its value, hence "loud=loud" in the tests.
    readCommandLine(RULES, arguments, [&taken](const GivenOption& given) {
        taken.push_back(std::string(given.rule->longName) + "=" + std::string(given.value));
        return given.rule->setting != LEVEL || given.value == "1" || given.value == "2" ||
               given.value == "3";
    });
    return taken;
}

// Gives the error's text, or "accepted", which matches no line expected below, so arguments
// wrongly let through fail the comparison.
std::string refusal(const std::vector<std::string_view>& arguments) {
    try {
        read(arguments);
    } catch (const CommandLineError& error) {
        return error.what();
    }
    return "accepted";
}

using Taken = std::vector<std::string>;

// Giving a flag or a value again unchanged is no conflict: "-ll" hands over loud twice. "--at="
// hands over an empty value and does not take the next argument.
TEST(OptionGrammar, HandsOverEachOptionInTheOrderGiven) {
    EXPECT_EQ(read({"--at", "5", "-l", "--at=6", "--level=2", "--level", "2", "-ll", "--at="}),
              (Taken{"at=5", "loud=loud", "at=6", "level=2", "level=2", "loud=loud", "loud=loud",
                     "at="}));
}

// In "-hq" reading stops at h, so the q that would conflict with the earlier -l is never reached.
// "--at" takes the next argument as its value even when that looks like an option, so only the
// second "--help" is the final one.
TEST(OptionGrammar, ReadsNothingAfterAFinalOption) {
    EXPECT_EQ(read({"-l", "-hq", "--bogus"}), (Taken{"loud=loud", "help=help"}));
    EXPECT_EQ(read({"--at", "--help", "--help", "x"}), (Taken{"at=--help", "help=help"}));
    EXPECT_EQ(read({"--level=2", "--"}), (Taken{"level=2"}));
    EXPECT_EQ(read({}), Taken{});
}

// Conflicts quote the joined form, so "--level 3" is shown as '--level=3', and an unknown option
// is quoted without its "=1". In the last case the second level both differs from the first and is
// not allowed; the bad value is what gets reported. "\x9b" stands apart from "2J" because the hex
// escape would otherwise take in the 2.
TEST(OptionGrammar, RefusesWithOneLineThatQuotesWhatItWasGiven) {
    const struct {
        std::vector<std::string_view> arguments;
        std::string line;
    } cases[] = {
        {{"-l", "--quiet"}, "'-l' and '--quiet' cannot both be given"},
        {{"--level=1", "--at", "1", "--level", "3"},
         "'--level=1' and '--level=3' cannot both be given"},
        {{"--level", "4"}, "option '--level' takes 1, 2 or 3, not '4'"},
        {{"--level"}, "option '--level' needs a value: 1, 2 or 3"},
        {{"--loud=yes"}, "option '--loud' takes no value"},
        {{"--lou"}, "unknown option '--lou'"},
        {{"-lx"}, "unknown option '-x'"},
        {{"-"}, "unexpected argument '-'"},
        {{"--", "-l"}, "unexpected argument '-l'"},
        // Controls in what it was given come out as escapes.
        {{"--\x1b[2J=1"}, "unknown option '--'$'\\033''[2J'"},
        {{"-\a"}, "unknown option '-'$'\\a'"},
        {{"--level=\n"}, "option '--level' takes 1, 2 or 3, not $'\\n'"},
        {{"\x9b"
          "2J"},
         "unexpected argument $'\\233''2J'"},
        {{"--at", "x", "--level=1", "--level", "'"}, "option '--level' takes 1, 2 or 3, not \"'\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.arguments), c.line);
    }
}

TEST(OptionGrammar, TheSecondLineOfAUsageErrorPointsToTheHelp) {
    EXPECT_EQ(tryHelpLine("iron-vanguards-capture"),
              "Try 'iron-vanguards-capture --help' for more information.");
}

} // namespace
