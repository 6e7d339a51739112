// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/loop/loop_socket.h"
#include "serve/serve_context.h"
#include "serve/ssh/ssh_host_key.h"

#include <string_view>

// One SSH viewer from the key exchange to the close: anyone is let in, by any method, to
// one session channel; pty-req and shell start the show, window-change resizes it;
// commands, subsystems, forwarding of ports, agents and X11 are refused, and a shell with
// no terminal gets one line saying how to ask for one. The socket is the caller's to close.
void serveSshViewer(LoopSocket& socket, ServeContext& context, const SshHostKey& hostKey);

// Turns a viewer away before the version exchange, where SSH lets a server send lines of
// text: the line, then the caller closes.
void refuseSshViewer(LoopSocket& socket, std::string_view line);
