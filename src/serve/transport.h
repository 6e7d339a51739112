// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/loop/loop_socket.h"
#include "serve/serve_context.h"

#include <functional>
#include <string_view>

// A way a viewer comes to the show: what plays it over the connection, and what tells a
// viewer the server cannot take it. Each runs on the connection's own fiber.
struct Transport {
    std::string_view protocol; // "telnet", "ssh", "http": for the log and the command line
    std::function<void(LoopSocket&, ServeContext&)> serve;
    std::function<void(LoopSocket&, std::string_view line)> refuse;
};
