// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/serve_context.h"

#include <string>

// The log on standard error, where systemd's journal takes it: one line as each viewer
// comes and one as it goes.
class StderrViewerLog : public ViewerLog {
public:
    void connected(const ViewerRecord& viewer) override;
    void ended(const ViewerRecord& viewer, const ViewerShowResult& result) override;
};

// "telnet 192.0.2.7: connected, xterm-256color 80x24, UTF-8, 256 colours"
std::string connectedLine(const ViewerRecord& viewer);
// "telnet 192.0.2.7: ended by a key after 12.3 s, 45678 bytes sent"
std::string endedLine(const ViewerRecord& viewer, const ViewerShowResult& result);
