// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/serve_command_line.h"

#include "build_info.h"
#include "command_line/option_grammar.h"
#include "serve/serve_exit_codes.h"

#include <array>
#include <charconv>

namespace {

// Turns the program's arguments into ServeOptions and writes the help text. The OPTIONS table
// gives the grammar its names and kinds of option, and take() receives each option found, checks
// its value and stores it. A value that does not fit is reported by returning false, with its
// field left as it was. Once the arguments are read, the default listeners are filled in if none
// was named.
enum Setting : int {
    HELP,
    VERSION,
    TELNET,
    SSH,
    HTTP,
    MAX_VIEWERS,
    PER_ADDRESS,
    MAX_SHOW,
    STATE_DIR,
    USER,
    SITE,
    PROXY_PROTOCOL,
    LOOPS
};

constexpr std::string_view ENDPOINT_TAKES = "[ADDRESS:]PORT";
// Only words: the range itself is enforced by takeCount(), so the two change together. The same
// holds for the ranges spelled out in the table below and the limits in take().
constexpr std::string_view COUNT_TAKES = "a whole number from 1 to 1000000";

// The setting in each row is what take() switches on, so a new option needs an enumerator, a row
// here with the array's size raised, a case there and a line in serveHelp().
constexpr std::array<OptionRule, 13> OPTIONS{{
    {HELP, "help", 'h', OptionKind::Final, {}},
    {VERSION, "version", 'V', OptionKind::Final, {}},
    {TELNET, "telnet", 0, OptionKind::Value, ENDPOINT_TAKES},
    {SSH, "ssh", 0, OptionKind::Value, ENDPOINT_TAKES},
    {HTTP, "http", 0, OptionKind::Value, ENDPOINT_TAKES},
    {MAX_VIEWERS, "max-viewers", 0, OptionKind::Value, COUNT_TAKES},
    {PER_ADDRESS, "per-address", 0, OptionKind::Value, COUNT_TAKES},
    {MAX_SHOW, "max-show", 0, OptionKind::Value, "a whole number of seconds from 1 to 86400"},
    {STATE_DIR, "state-dir", 0, OptionKind::Value, "a folder"},
    {USER, "user", 0, OptionKind::Value, "a user's name"},
    {SITE, "site", 0, OptionKind::Value, "a folder"},
    {PROXY_PROTOCOL, "proxy-protocol", 0, OptionKind::Flag, {}},
    {LOOPS, "loops", 0, OptionKind::Value, "a whole number from 1 to 1024"},
}};

struct ListenerDefault {
    std::string_view protocol;
    std::uint16_t port;
};

// Where each protocol listens when the command line names none: this machine alone, so
// that serving to others is the operator's choice.
constexpr std::array<ListenerDefault, 3> DEFAULT_LISTENERS{{
    {"telnet", 2323},
    {"ssh", 2222},
    {"http", 8080},
}};

// Parses a decimal number from 1 to most, and gives nothing for any other text. With most at 1024,
// "8" gives 8, while "0", "1025", "8x" and "+8" give nothing.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t most) {
    std::int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // from_chars stops at the first character that is no digit, so stop must have reached the end:
    // "12x" parses as 12 but stops at the x. A number too large for 64 bits comes back as an
    // error, and a negative one parses but falls below 1.
    if (text.empty() || error != std::errc() || stop != end || number < 1 || number > most) {
        return std::nullopt;
    }
    return number;
}

bool takeEndpoint(std::string_view protocol, std::string_view value, ServeOptions& options) {
    const std::optional<Endpoint> endpoint = parseEndpoint(value, "127.0.0.1");
    if (!endpoint) {
        return false;
    }
    // Given again it gives the same endpoint (the grammar sees to that): one listener.
    for (const ListenerRequest& listener : options.listeners) {
        if (listener.protocol == protocol) {
            return true;
        }
    }
    options.listeners.push_back({std::string(protocol), *endpoint});
    return true;
}

// Writes to into only when the number is in range, so a refused value leaves the default standing.
bool takeCount(std::string_view value, std::size_t& into) {
    const auto number = wholeNumber(value, 1'000'000);
    if (number) {
        into = static_cast<std::size_t>(*number);
    }
    return number.has_value();
}

// The target's type is left open because the callers pass both a std::string and optional paths,
// each of which can be assigned from a string. An empty value is refused, so an optional that is
// set holds a path that is not empty.
bool takeText(std::string_view value, auto& into) {
    if (value.empty()) {
        return false;
    }
    into = std::string(value);
    return true;
}

bool take(const GivenOption& given, ServeOptions& options) {
    switch (static_cast<Setting>(given.rule->setting)) {
    case HELP:
        options.help = true;
        return true;
    case VERSION:
        options.version = true;
        return true;
    case TELNET:
    case SSH:
    case HTTP:
        // The option's long name doubles as the protocol's name in the ListenerRequest, so it must
        // match the names in DEFAULT_LISTENERS.
        return takeEndpoint(given.rule->longName, given.value, options);
    case MAX_VIEWERS:
        return takeCount(given.value, options.maxViewers);
    case PER_ADDRESS:
        return takeCount(given.value, options.perAddress);
    case MAX_SHOW: {
        const auto seconds = wholeNumber(given.value, 86400);
        if (seconds) {
            // Given in seconds, kept in milliseconds: 600 becomes 600000.
            options.maxShowMs = *seconds * 1000;
        }
        return seconds.has_value();
    }
    case STATE_DIR:
        return takeText(given.value, options.stateFolder);
    case USER:
        return takeText(given.value, options.userName);
    case SITE:
        return takeText(given.value, options.siteFolder);
    case PROXY_PROTOCOL:
        options.proxyProtocol = true;
        return true;
    case LOOPS: {
        const auto loops = wholeNumber(given.value, 1024);
        if (loops) {
            options.loops = static_cast<std::size_t>(*loops);
        }
        return loops.has_value();
    }
    }
    // Reached only by a setting that has no case above. The switch has no default, so a compiler
    // that warns of unhandled enumerators can point at a forgotten one.
    return false;
}

} // namespace

ServeOptions parseServeCommandLine(std::span<const std::string_view> arguments) {
    ServeOptions options;
    readCommandLine(OPTIONS, arguments,
                    [&options](const GivenOption& given) { return take(given, options); });
    // Noted before the defaults are added, after which the list is never empty and could not tell
    // the two apart.
    options.listenersNamed = !options.listeners.empty();
    // The defaults come all together or not at all: a single --ssh leaves telnet and HTTP off.
    if (options.listeners.empty()) {
        for (const ListenerDefault& listener : DEFAULT_LISTENERS) {
            options.listeners.push_back(
                {std::string(listener.protocol), {"127.0.0.1", listener.port}});
        }
    }
    return options;
}

std::string serveHelp() {
    // The defaults in this text are written by hand and must follow ServeOptions and
    // DEFAULT_LISTENERS when those change; the exit codes are appended from their table.
    std::string help = "Usage: " + std::string(SERVE_PROGRAM) + R"( [OPTION]...
Plays the Iron Vanguards intro over the network: each viewer who comes by telnet,
SSH or HTTP (curl -N) gets a show of their own from its start, until a key ends it.

  -h, --help              show this help and exit
  -V, --version           show the version and exit
      --telnet=[ADDR:]PORT  serve telnet there (default 127.0.0.1:2323)
      --ssh=[ADDR:]PORT     serve SSH there (default 127.0.0.1:2222)
      --http=[ADDR:]PORT    serve HTTP there (default 127.0.0.1:8080)
      --max-viewers=N     viewers at once, in all (default 10000)
      --per-address=N     viewers at once from one address (default 20)
      --max-show=SECONDS  how long a show runs when no key comes (default 600)
      --state-dir=DIR     where the SSH host key is kept (default: STATE_DIRECTORY,
                          /var/lib/iron-vanguards as root, else XDG_STATE_HOME's or
                          ~/.local/state's iron-vanguards)
      --user=NAME         the user to become when started as root (default nobody)
      --site=DIR          the web page's folder, served over HTTP (default: the
                          installed one)
      --proxy-protocol    behind a load balancer: every connection starts with
                          the PROXY protocol's version 2 header, whose address
                          names the viewer; one without it is closed
      --loops=N           event loops, each on a thread of its own, sharing the
                          viewers (default: one for each processor)

With no --telnet, --ssh or --http, all three are served on their defaults;
with some, only those; started by a systemd socket unit, on the sockets it
passes (named telnet, ssh or http), and none may be given. An address is a
numeric IPv4 or IPv6 one, the latter in brackets ([::1]:2323); without one,
127.0.0.1. Port 0 takes a free port, named in the log. A client has 5 seconds
for the SSH handshake or an HTTP request's head, which may be at most 8 KiB.

One line per viewer goes to standard error as it connects and as it goes.
SIGTERM or SIGINT ends every show with its curtain and stops the server.

Exit status:
)";
    for (const ServeExitCode& code : SERVE_EXIT_CODES) {
        std::string number = std::to_string(code.code);
        // Pads the number to five columns so that the meanings line up, whether a code has one
        // digit or three.
        number.resize(5, ' ');
        help += "  " + number + std::string(code.meaning) + "\n";
    }
    return help;
}
