// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/endpoint.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One listener the command line asks for.
struct ListenerRequest {
    std::string protocol; // "telnet", "ssh", "http"
    Endpoint endpoint;
};

// What the command line asks of the server.
struct ServeOptions {
    bool help = false;
    bool version = false;
    // As given, in the order given; with none, each protocol on its default endpoint.
    std::vector<ListenerRequest> listeners;
    bool listenersNamed = false; // by --telnet, --ssh or --http, not by default
    std::size_t maxViewers = 10000;
    std::size_t perAddress = 20;
    std::int64_t maxShowMs = std::int64_t{600} * 1000;
    std::optional<std::filesystem::path> stateFolder; // otherwise serve_places.h's
    std::string userName = "nobody";                  // taken on only when started as root
    std::optional<std::filesystem::path> siteFolder;  // otherwise serve_places.h's
    // Every connection starts with a load balancer's PROXY header naming the viewer.
    bool proxyProtocol = false;
    std::optional<std::size_t> loops; // event loops, one a thread; otherwise one a processor
};

// Reads the arguments after the program name by the grammar of command_line/option_grammar.h.
// Throws CommandLineError.
ServeOptions parseServeCommandLine(std::span<const std::string_view> arguments);

// What --help prints.
std::string serveHelp();
