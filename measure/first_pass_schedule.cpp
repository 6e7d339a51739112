// SPDX-License-Identifier: GPL-2.0-or-later
#include "measure/first_pass_schedule.h"

#include "console/program_exit.h"
#include "hosts/headless/headless_host.h"
#include "screen/screen_routines.h"
#include "show/run_intro.h"

#include <stdexcept>
#include <string>

namespace {

// Finds by a real run of the intro on the headless host when its first scroller frame is shown,
// and works out key times from that. The show observer tests each screen and throws the first
// match as this type, which unwinds out of runIntro and carries the screen and its time to
// firstScrollerFrame's handler. endWithKeyMs makes a separate run with a host of its own.
struct FirstFrameFound {
    ShownScreen frame;
};

bool isFirstScrollerFrame(const ScreenState& screen) {
    std::string titleRow;
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        titleRow += static_cast<char>(screen.characterAt(column, 2));
    }
    return titleRow.find(TITLE_LINE) != std::string::npos && screen.characterAt(79, 24) == 'T';
}

} // namespace

ShownScreen firstScrollerFrame(std::optional<int> picture) {
    HeadlessHost host;
    // Well after the first pass would have begun: the run cannot go on for ever.
    host.stopAt(60'000);
    host.observeShows([](std::int64_t atMs, const ScreenState& screen) {
        if (isFirstScrollerFrame(screen)) {
            throw FirstFrameFound{{screen, atMs}};
        }
    });
    try {
        runIntro(host, picture);
    } catch (const FirstFrameFound& found) {
        return found.frame;
    } catch (const RunStopped&) {
    }
    throw std::logic_error("the main show never started");
}

std::int64_t firstScrollerFrameMs() {
    return firstScrollerFrame().atMs;
}

std::int64_t keyInLastFrameOfFirstPassMs(std::int64_t firstFrameMs) {
    // With 287 frames of 80 ms the last one starts 286 * 80 = 22880 ms after the first, and its
    // middle is at 22920 ms.
    return firstFrameMs + (FRAMES_PER_PASS - 1) * FRAME_MS + FRAME_MS / 2;
}

std::int64_t endWithKeyMs(std::int64_t keyMs) {
    HeadlessHost host;
    host.pressKeyAt(keyMs);
    try {
        runIntro(host);
    } catch (const ProgramExit&) {
        return host.nowMs();
    }
}
