// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/loop/loop_socket.h"
#include "serve/serve_context.h"

#include <string_view>

// A telnet viewer's whole visit, on its socket's fiber: the negotiation (at most the
// settings' negotiationWaitMs), the show, its log lines. The socket is the caller's to close.
void serveTelnetViewer(LoopSocket& socket, ServeContext& context);
// One line to a telnet viewer the server will not serve (a limit says no), then nothing.
void refuseTelnetViewer(LoopSocket& socket, std::string_view line);
