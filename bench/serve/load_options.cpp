// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/load_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <getopt.h>
#include <string_view>

namespace {

// Turns the load generator's command line into a plan and a choice of server. getopt_long splits
// the line, each value is checked and stored as it comes, and the rules that tie options together
// are tested only once all have been read. What follows the options is the server's program and
// its own arguments. Failure returns no options and leaves the reason in the caller's message.
enum Option {
    Viewers = 1,
    Arrive,
    Seconds,
    Sample,
    Slow,
    SlowRate,
    Stalled,
    Term,
    Attach,
    Pid,
    Threads,
    Ssh,
    SshArrive,
    AttachSsh
};

// The entries must keep the order of the enum, which starts at 1, because the error message finds
// an option's name at its value less one. The all-null entry ends the list for getopt_long.
constexpr std::array<option, 15> OPTIONS = {{
    {"viewers", required_argument, nullptr, Viewers},
    {"arrive", required_argument, nullptr, Arrive},
    {"seconds", required_argument, nullptr, Seconds},
    {"sample", required_argument, nullptr, Sample},
    {"slow", required_argument, nullptr, Slow},
    {"slow-rate", required_argument, nullptr, SlowRate},
    {"stalled", required_argument, nullptr, Stalled},
    {"term", required_argument, nullptr, Term},
    {"attach", required_argument, nullptr, Attach},
    {"pid", required_argument, nullptr, Pid},
    {"threads", required_argument, nullptr, Threads},
    {"ssh", required_argument, nullptr, Ssh},
    {"ssh-arrive", required_argument, nullptr, SshArrive},
    {"attach-ssh", required_argument, nullptr, AttachSsh},
    {nullptr, 0, nullptr, 0},
}};

std::optional<long long> count(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12x", an empty value and "-1" are all turned down.
    if (error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

bool take(LoadOptions& options, int option, std::string_view value) {
    LoadPlan& plan = options.plan;
    // The options with text values are handled first, since the number check below would reject
    // them; they only have to be non-empty.
    if (option == Term || option == Attach || option == AttachSsh) {
        (option == Term     ? plan.terminalType
         : option == Attach ? options.attach
                            : options.attachSsh) = value;
        return !value.empty();
    }
    const std::optional<long long> number = count(value);
    // The limit keeps the number within an int for the casts below, and leaves ample room for
    // turning seconds into milliseconds in a long long.
    if (!number || *number > 1'000'000'000) {
        return false;
    }
    const int asInt = static_cast<int>(*number);
    switch (option) {
    case Viewers:
        plan.viewers = asInt;
        break;
    case Arrive:
        plan.arrivalMs = *number * 1000;
        break;
    case Seconds:
        plan.watchMs = *number * 1000;
        break;
    case Sample:
        plan.sampled = asInt;
        break;
    case Slow:
        plan.slow = asInt;
        break;
    case SlowRate:
        plan.slowBytesPerSecond = asInt;
        break;
    case Stalled:
        plan.stalled = asInt;
        break;
    case Threads:
        plan.threads = asInt;
        // The one number that may not be zero.
        return asInt > 0;
    case Ssh:
        plan.ssh = asInt;
        break;
    case SshArrive:
        plan.sshArrivalMs = *number * 1000;
        break;
    // Only Pid is left to arrive here; a new numeric option without its own case would overwrite
    // the server's process ID.
    default:
        options.serverPid = static_cast<pid_t>(*number);
        break;
    }
    return true;
}

} // namespace

std::optional<LoadOptions> parseLoadOptions(int argc, char** argv, std::string& message) {
    LoadOptions options;
    // getopt prints nothing itself; the caller gets the message.
    opterr = 0;
    optind = 0; // glibc's getopt starts afresh: the line may not be the process's first
    int option = 0;
    // The leading "+" stops at the first argument that is not an option. In "--seconds 10 ./server
    // --port 80", --port is left for the server and not taken as an unknown option here.
    while ((option = getopt_long(argc, argv, "+", OPTIONS.data(), nullptr)) != -1) {
        if (option == '?' || option == ':') {
            message = std::string("unknown option or missing value: ") + argv[optind - 1];
            return std::nullopt;
        }
        if (!take(options, option, optarg)) {
            message = std::string("not a value for --") +
                      OPTIONS[static_cast<std::size_t>(option - 1)].name + ": " + optarg;
            return std::nullopt;
        }
    }
    // True when both are given or neither is: no address and nothing left on the line, or an
    // address and a program as well.
    if (options.attach.empty() == (optind == argc)) {
        message = "give the server's program, or --attach HOST:PORT, one of the two";
        return std::nullopt;
    }
    // The SSH viewers are part of the total, not added to it.
    if (options.plan.ssh > options.plan.viewers) {
        message = "--ssh names more viewers than --viewers has";
        return std::nullopt;
    }
    if (!options.attach.empty() && options.plan.ssh > 0 && options.attachSsh.empty()) {
        message = "--ssh with --attach needs the server's SSH address: --attach-ssh HOST:PORT";
        return std::nullopt;
    }
    if (optind < argc) {
        // The increment moves past the program's name, so the assignment below takes only its
        // arguments.
        options.serverProgram = argv[optind++];
        options.serverArguments.assign(argv + optind, argv + argc);
    }
    return options;
}
