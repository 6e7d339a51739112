// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/terminal_size.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What came from a connection while a show waited: the protocol already taken off.
struct ViewerInput {
    std::string keyBytes;             // what the viewer typed, as its terminal sends it
    std::optional<TerminalSize> size; // the newest size, where it changed
    bool stopRequested = false;       // the server is stopping: end the show now
};

// Thrown by a connection whose viewer has gone: closed, reset, or its link failed.
struct ViewerGone {};

// What a viewer's show has of the connection it plays over: bytes out, and key bytes and
// sizes in. Each transport (telnet, SSH, HTTP) implements it over its protocol; nothing
// else the viewer sends reaches the show.
class ViewerConnection {
public:
    virtual ~ViewerConnection() = default;

    // Sends what the connection takes now, without waiting; returns how many of the bytes
    // it took (0 when it takes none now). Throws ViewerGone.
    virtual std::size_t sendSome(std::string_view bytes) = 0;
    // Suspends the show until the viewer sends something, its size changes, the server
    // stops, the connection takes bytes again (where wantWritable), or the steady clock
    // reaches untilNs; appends what came to input. Throws ViewerGone.
    virtual void await(std::optional<std::int64_t> untilNs, bool wantWritable,
                       ViewerInput& input) = 0;
};
