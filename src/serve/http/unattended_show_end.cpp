// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/unattended_show_end.h"

#include "console/program_exit.h"
#include "hosts/headless/headless_host.h"
#include "show/run_intro.h"

#include <stdexcept>

namespace {

// The scroller's window on row 24, and the message's first character as a pass enters.
constexpr int SCROLL_ROW = 24;
constexpr int WINDOW_FIRST_COLUMN = 2;
constexpr int WINDOW_LAST_COLUMN = 79;
// Far past the first pass's end: a show that never gets there is a fault.
constexpr std::int64_t SEARCH_LIMIT_MS = 120'000;

struct SecondPassFound {
    std::int64_t atMs;
};

// The first frame of a pass: the message's first character alone on the window's right.
bool isPassEntry(const ScreenState& screen) {
    for (int column = WINDOW_FIRST_COLUMN; column < WINDOW_LAST_COLUMN; ++column) {
        if (screen.characterAt(column, SCROLL_ROW) != ' ') {
            return false;
        }
    }
    return screen.characterAt(WINDOW_LAST_COLUMN, SCROLL_ROW) == 'T';
}

} // namespace

std::int64_t unattendedShowEndMs() {
    HeadlessHost host;
    host.stopAt(SEARCH_LIMIT_MS);
    // 0: before the first pass; 1: in its entry; 2: past its entry, until the next one.
    int phase = 0;
    host.observeShows([&phase](std::int64_t atMs, const ScreenState& screen) {
        const bool entry = isPassEntry(screen);
        if (phase == 0 && entry) {
            phase = 1;
        } else if (phase == 1 && !entry) {
            phase = 2;
        } else if (phase == 2 && entry) {
            throw SecondPassFound{atMs};
        }
    });
    try {
        runIntro(host);
    } catch (const SecondPassFound& found) {
        return found.atMs - 1;
    } catch (const RunStopped&) {
    } catch (const ProgramExit&) {
    }
    throw std::logic_error("the show's scroller never began a second pass");
}
