// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/viewer/viewer_connection.h"
#include "hosts/viewer/viewer_terminal.h"

#include <cstdint>
#include <optional>

struct ViewerShowOptions {
    std::optional<int> picture; // 1 or 2 as the viewer asked; otherwise the time of day chooses
    // The schedule time at which the show is ended as a key ends it: the server's
    // --max-show, after which a line says why, or for a viewer that sends no keys the end of
    // one pass, which needs no word.
    std::int64_t endAtMs = 0;
    bool endAtIsOnePass = false;
};

enum class ShowEnd { Key, Break, TimeLimit, OnePass, ServerStopped, ViewerGone };

struct ViewerShowResult {
    ShowEnd how = ShowEnd::Key;
    std::int64_t durationMs = 0;
    std::uint64_t bytesSent = 0;
};

// One viewer's show from its start to its end over the connection, exactly as the terminal
// front end plays it; then the terminal's attributes reset, "^C" after a Ctrl-C, and what is
// left to send given a few seconds. The connection is the caller's to close.
ViewerShowResult playViewerShow(ViewerConnection& connection, const ViewerTerminal& terminal,
                                const ViewerShowOptions& options);
