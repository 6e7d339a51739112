// SPDX-License-Identifier: GPL-2.0-or-later
#include "command_line/option_grammar.h"
#include "serve/serve_command_line.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks which options a command line gives and how a bad one is refused. Accepted arguments go
// through parse(), and the tests look at the fields it returns, once for the defaults and once for
// named listeners and limits. Refused ones go through errorOf(), which turns the exception into
// its text, so that a table of arguments and messages can be compared as plain strings.
ServeOptions parse(const std::vector<std::string_view>& arguments) {
    return parseServeCommandLine(arguments);
}

// Arguments that are accepted give "(taken)", which is no message in the table, so a missing
// refusal shows up as a plain mismatch. Only CommandLineError is caught; another exception leaves
// the function and fails the test.
std::string errorOf(const std::vector<std::string_view>& arguments) {
    try {
        parse(arguments);
    } catch (const CommandLineError& error) {
        return error.what();
    }
    return "(taken)";
}

struct Refused {
    std::vector<std::string_view> arguments;
    std::string_view error;
};

const std::array REFUSED{
    Refused{{"--telnet"}, "option '--telnet' needs a value: [ADDRESS:]PORT"},
    Refused{{"--telnet", "99999"}, "option '--telnet' takes [ADDRESS:]PORT, not '99999'"},
    Refused{{"--ssh=localhost:22"}, "option '--ssh' takes [ADDRESS:]PORT, not 'localhost:22'"},
    Refused{{"--http=::1:8080"}, "option '--http' takes [ADDRESS:]PORT, not '::1:8080'"},
    Refused{{"--http=[127.0.0.1]:80"},
            "option '--http' takes [ADDRESS:]PORT, not '[127.0.0.1]:80'"},
    Refused{{"--telnet=127.0.0.1:2", "--telnet=2"},
            "'--telnet=127.0.0.1:2' and '--telnet=2' cannot both be given"},
    Refused{{"--max-viewers=0"},
            "option '--max-viewers' takes a whole number from 1 to 1000000, not '0'"},
    Refused{{"--per-address=many"},
            "option '--per-address' takes a whole number from 1 to 1000000, not 'many'"},
    Refused{{"--loops=0"}, "option '--loops' takes a whole number from 1 to 1024, not '0'"},
    Refused{{"--max-show=-5"},
            "option '--max-show' takes a whole number of seconds from 1 to 86400, not '-5'"},
    Refused{{"--user="}, "option '--user' takes a user's name, not ''"},
    Refused{{"--listen=2323"}, "unknown option '--listen'"},
    Refused{{"somewhere"}, "unexpected argument 'somewhere'"},
};

TEST(ServeCommandLine, RefusesWhatItCannotServeWithOneLine) {
    for (const Refused& refused : REFUSED) {
        // front() needs each case to have at least one argument.
        SCOPED_TRACE(std::string(refused.arguments.front()));
        EXPECT_EQ(errorOf(refused.arguments), refused.error);
    }
}

TEST(ServeCommandLine, WithNoListenerServesAllThreeOnThisMachine) {
    const ServeOptions options = parse({});
    // Stops the test here on a wrong count, since the lines below index the list.
    ASSERT_EQ(options.listeners.size(), 3U);
    EXPECT_EQ(options.listeners[0].protocol, "telnet");
    EXPECT_EQ(options.listeners[1].protocol, "ssh");
    EXPECT_EQ(options.listeners[2].protocol, "http");
    EXPECT_EQ(options.listeners[0].endpoint.port, 2323);
    EXPECT_EQ(options.listeners[1].endpoint.port, 2222);
    EXPECT_EQ(options.listeners[2].endpoint.port, 8080);
    for (const ListenerRequest& listener : options.listeners) {
        EXPECT_EQ(listener.endpoint.address, "127.0.0.1");
    }
    EXPECT_EQ(options.maxViewers, 10000U);
    EXPECT_EQ(options.perAddress, 20U);
    // Kept in milliseconds, though the option takes seconds: the default is ten minutes.
    EXPECT_EQ(options.maxShowMs, 600'000);
    EXPECT_EQ(options.userName, "nobody");
    EXPECT_FALSE(options.loops) << "one a processor";
}

// Listeners come in the order given, not in that of the defaults, and naming one leaves out those
// not named. The repeated --telnet=2300 is spelled the same both times, so it is accepted and
// gives one listener. Values may follow a space or an equals sign, and the brackets of [::1] are
// not part of the address.
TEST(ServeCommandLine, ServesOnlyWhatIsNamedWhereItIsNamed) {
    const ServeOptions options = parse(
        {"--ssh", "[::1]:2200", "--telnet=2300", "--telnet=2300", "--max-show=30", "--loops=3"});
    ASSERT_EQ(options.listeners.size(), 2U);
    EXPECT_EQ(options.listeners[0].protocol, "ssh");
    EXPECT_EQ(options.listeners[0].endpoint.address, "::1");
    EXPECT_EQ(options.listeners[0].endpoint.port, 2200);
    EXPECT_EQ(options.listeners[1].protocol, "telnet");
    EXPECT_EQ(options.listeners[1].endpoint.address, "127.0.0.1");
    EXPECT_EQ(options.listeners[1].endpoint.port, 2300);
    EXPECT_EQ(options.maxShowMs, 30'000);
    EXPECT_EQ(options.loops, 3U);
}

} // namespace
