// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/viewer/viewer_terminal.h"
#include "serve/loop/event_loop.h"
#include "serve/viewer_show.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// The server's limits and places, as its command line set them.
struct ServeSettings {
    std::int64_t maxShowMs = std::int64_t{10} * 60 * 1000;
    std::int64_t handshakeTimeoutMs = 5000; // SSH's handshake, an HTTP request's head
    std::size_t maxRequestHeadBytes = 8192;
    std::int64_t negotiationWaitMs = 1000; // how long a telnet client may take to answer
    std::filesystem::path siteFolder;      // the web page, served over HTTP
};

// Who a viewer is, for the log: filled in by the transport as it learns it.
struct ViewerRecord {
    std::string address;  // as LoopSocket::peerAddress
    std::string protocol; // "telnet", "ssh", "http"
    ViewerTerminal terminal;
};

// One line per viewer to standard error: when it connects, with what, and how it ended.
class ViewerLog {
public:
    virtual ~ViewerLog() = default;
    virtual void connected(const ViewerRecord& viewer) = 0;
    virtual void ended(const ViewerRecord& viewer, const ViewerShowResult& result) = 0;
};

// What a transport's fiber is given besides its socket.
struct ServeContext {
    EventLoop& loop;
    const ServeSettings& settings;
    ViewerLog& log;
};
