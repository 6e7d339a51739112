// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/http/http_site.h"
#include "serve/loop/loop_socket.h"
#include "serve/serve_context.h"

#include <cstdint>
#include <string_view>

// What the HTTP transport makes once, as the server starts, for every connection after.
struct HttpServing {
    HttpSite site;                    // empty when the server was given no web page
    std::int64_t unattendedEndMs = 0; // where a show that no key reaches ends
};

// The site in settings.siteFolder (none when that is empty) and the show's end. Throws
// UserError naming a folder or file it cannot read.
HttpServing prepareHttpServing(const ServeSettings& settings);

// One request on the connection and its answer: the show streamed for a terminal's client,
// the web page's file for a browser, or an error status with a short text. The connection
// is closed after it (Connection: close).
void serveHttpViewer(LoopSocket& socket, ServeContext& context, const HttpServing& serving);
// 503 with the line as its text, for a viewer the server has no room for.
void refuseHttpViewer(LoopSocket& socket, std::string_view line);
