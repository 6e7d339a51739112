// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/stderr_viewer_log.h"

#include "build_info.h"
#include "command_line/program_output.h"

#include <array>
#include <cstdio>

namespace {

// Turns a viewer's record and the result of its show into two log lines, and prints each through
// sayLine under the server's program name. connectedLine and endedLine only build strings; the
// StderrViewerLog methods do the output. Both lines open with the same protocol and address from
// who, so they can be matched up.
struct EndName {
    ShowEnd how;
    std::string_view said;
};

// Has an entry for each ShowEnd value; a new value needs one here, or endedLine leaves the reason
// blank.
constexpr std::array END_NAMES{
    EndName{ShowEnd::Key, "by a key"},
    EndName{ShowEnd::Break, "by Ctrl-C"},
    EndName{ShowEnd::TimeLimit, "at the time limit"},
    EndName{ShowEnd::OnePass, "after one pass"},
    EndName{ShowEnd::ServerStopped, "as the server stopped"},
    EndName{ShowEnd::ViewerGone, "as the viewer went"},
};

std::string_view colorsName(ColorMode colors) {
    switch (colors) {
    case ColorMode::TrueColor:
        return "24-bit colour";
    case ColorMode::Palette256:
        return "256 colours";
    case ColorMode::SixteenColors:
        return "16 colours";
    case ColorMode::AnsiSysColors:
        return "16 colours, ANSI.SYS's form";
    }
    // Reached only by a value outside the four cases, which falls back to the plainest wording.
    return "16 colours";
}

std::string who(const ViewerRecord& viewer) {
    return viewer.protocol + " " + viewer.address;
}

} // namespace

std::string connectedLine(const ViewerRecord& viewer) {
    const ViewerTerminal& terminal = viewer.terminal;
    const std::string type = terminal.type.empty() ? "no terminal type" : terminal.type;
    // An empty charset name is logged as UTF-8, so the field is never blank.
    const std::string charset = terminal.charset.name().empty() ? "UTF-8" : terminal.charset.name();
    return who(viewer) + ": connected, " + type + " " + std::to_string(terminal.size.columns) +
           "x" + std::to_string(terminal.size.rows) + ", " + charset + ", " +
           std::string(colorsName(terminal.colors));
}

std::string endedLine(const ViewerRecord& viewer, const ViewerShowResult& result) {
    std::string_view how = "";
    for (const EndName& name : END_NAMES) {
        if (name.how == result.how) {
            how = name.said;
        }
    }
    std::array<char, 32> seconds{};
    // Tenths of a second: 12345 ms prints as 12.3. The buffer has room for the longest value
    // 64-bit milliseconds can give.
    std::snprintf(seconds.data(), seconds.size(), "%.1f",
                  static_cast<double>(result.durationMs) / 1000.0);
    return who(viewer) + ": ended " + std::string(how) + " after " + seconds.data() + " s, " +
           std::to_string(result.bytesSent) + " bytes sent";
}

void StderrViewerLog::connected(const ViewerRecord& viewer) {
    sayLine(SERVE_PROGRAM, connectedLine(viewer));
}

void StderrViewerLog::ended(const ViewerRecord& viewer, const ViewerShowResult& result) {
    sayLine(SERVE_PROGRAM, endedLine(viewer, result));
}
