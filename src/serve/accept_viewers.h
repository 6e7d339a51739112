// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/admission.h"
#include "serve/serve_context.h"
#include "serve/transport.h"

#include <functional>
#include <string>

// What comes first on each connection, before the transport's own bytes.
enum class ConnectionPreamble {
    None,
    // The PROXY protocol's header from a load balancer, whose address then names the viewer.
    ProxyHeader,
};

// From a fiber: takes the listening socket's connections until the loop stops, each on a
// fiber of its own: the viewers admitted to the transport's show, the others given the
// line why not by the transport's refusal (and that line said to sayRefusal), then closed.
// With a preamble, a connection without one in the handshake time is closed at once and
// said to sayRefusal. The listener stays the caller's.
void acceptViewers(int listener, ConnectionPreamble preamble, const Transport& transport,
                   Admission& admission, ServeContext& context,
                   const std::function<void(const std::string&)>& sayRefusal);
