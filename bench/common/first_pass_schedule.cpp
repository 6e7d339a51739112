// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/first_pass_schedule.h"

#include "console/program_exit.h"
#include "driver/run_intro.h"
#include "driver/screen_routines.h"
#include "hosts/headless/headless_host.h"

#include <string>

namespace {

// Gets schedule times out of intro runs that end by exception. The screen observer throws this
// type to break out of a run as soon as the title is on screen, and a run with a key press ends
// through ProgramExit, after which the host's clock is read.
struct FirstFrameFound {
    std::int64_t atMs;
};

} // namespace

// The first screen shown with the title line, which is written just before the first frame.
std::int64_t firstScrollerFrameMs() {
    HeadlessHost host;
    host.observeShows([](std::int64_t atMs, const ScreenState& screen) {
        std::string row;
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            row += static_cast<char>(screen.cells[cellOffset(column, 2)]);
        }
        if (row.find(TITLE_LINE) != std::string::npos) {
            throw FirstFrameFound{atMs};
        }
    });
    try {
        runIntro(host);
    } catch (const FirstFrameFound& found) {
        return found.atMs;
    }
}

std::int64_t keyInLastFrameOfFirstPassMs(std::int64_t firstFrameMs) {
    // With 287 frames of 80 ms, this is 286 * 80 + 40 = 22,920 ms after the first frame.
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
