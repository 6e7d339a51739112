// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/viewer_show.h"

#include "console/program_exit.h"
#include "console/text_console.h"
#include "hosts/common/monotonic_clock.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/viewer/viewer_host.h"
#include "screen/screen_routines.h"
#include "show/run_intro.h"
#include "sound/muted_speaker.h"

#include <string>

namespace {

// Time for what is left to reach a viewer after the show: a slow link's last screens, not
// a connection that has stopped reading.
constexpr std::int64_t FINISH_WAIT_NS = 3 * NS_PER_S;

// Sent only when the time limit ended the show, not when that limit marked the end of one pass.
constexpr std::string_view TIME_LIMIT_LINE = "The show has ended: its time is up.\r\n";

// Begins with the reset in each case, so that the text after it, and the viewer's own prompt,
// don't inherit the show's attributes.
std::string closingFor(const ViewerHost& host, const ViewerShowOptions& options) {
    std::string closing(DRAWING_RESET_SEQUENCE);
    if (host.breakArrived()) {
        closing += "^C\r\n";
    } else if (host.ending() == ViewerEnding::TimeLimit && !options.endAtIsOnePass) {
        closing += TIME_LIMIT_LINE;
    }
    return closing;
}

// A stopped show ends as a key ends the scroller: the sound off, the curtain wiped down
// over what the viewer has.
ShowEnd wipeStoppedShow(ViewerHost& host) {
    host.startAgain();
    try {
        TextConsole console(host);
        hideCursor(console);
        console.soundOff();
        curtainWipe(console);
        // Must leave by throwing: the function has no return after the try, and ProgramExit is
        // what reports a completed wipe.
        console.haltProgram(0);
    } catch (const ProgramExit&) {
        return ShowEnd::ServerStopped;
    } catch (const ViewerGone&) {
        return ShowEnd::ViewerGone;
    }
}

// Ctrl-C is tested first, so it wins over an ending the host has also recorded. With neither, the
// exit counts as a key.
ShowEnd endOf(const ViewerHost& host, const ViewerShowOptions& options) {
    if (host.breakArrived()) {
        return ShowEnd::Break;
    }
    switch (host.ending()) {
    case ViewerEnding::TimeLimit:
        return options.endAtIsOnePass ? ShowEnd::OnePass : ShowEnd::TimeLimit;
    case ViewerEnding::ServerStopped:
        return ShowEnd::ServerStopped;
    case ViewerEnding::None:
        break;
    }
    return ShowEnd::Key;
}

} // namespace

ViewerShowResult playViewerShow(ViewerConnection& connection, const ViewerTerminal& terminal,
                                const ViewerShowOptions& options) {
    const std::int64_t startNs = monotonicNs();
    MutedSpeaker speaker;
    ViewerHost host(speaker, connection, terminal, options.endAtMs);
    ViewerShowResult result;
    try {
        // runIntro loops without end, so the show comes back only through one of these exceptions.
        runIntro(host, options.picture);
    } catch (const ProgramExit&) {
        result.how = endOf(host, options);
    } catch (const ShowStopped&) {
        // The wipe still writes to the viewer, so this can yield ViewerGone instead of
        // ServerStopped.
        result.how = wipeStoppedShow(host);
    } catch (const ViewerGone&) {
        result.how = ShowEnd::ViewerGone;
    }
    // A viewer already gone is sent nothing more.
    if (result.how != ShowEnd::ViewerGone) {
        try {
            static_cast<void>(
                host.finish(closingFor(host, options), monotonicNs() + FINISH_WAIT_NS));
        } catch (const ViewerGone&) {
            // Losing the viewer while the last bytes drain replaces the earlier reason, so a show
            // ended by a key may be logged as the viewer going.
            result.how = ShowEnd::ViewerGone;
        }
    }
    // Taken after finish, so both the duration and the byte count include the closing.
    result.durationMs = (monotonicNs() - startNs) / NS_PER_MS;
    result.bytesSent = host.bytesSent();
    return result;
}
