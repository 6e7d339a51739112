// SPDX-License-Identifier: GPL-2.0-or-later
// What the frame writer sends for the first scroller pass, in virtual time on the headless
// host: the bytes of each frame's update for a terminal that moves rows along and for one
// that does not, on the console's size and on a larger terminal, and the processor time
// the writer takes for a screen, over the whole show and over the scroller alone.
#include "console/program_exit.h"
#include "hosts/terminal/frame_writer.h"
#include "measure/first_pass_schedule.h"
#include "show/run_intro.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <span>
#include <string>
#include <vector>

namespace {

struct Setting {
    const char* what;
    TerminalSize size;
    int shiftCellsMax;
};

// The screens from the first scroller frame to the end of the pass, as the terminal front
// end in the benchmark of the real program is given them.
std::vector<ShownScreen> firstPass(std::int64_t firstFrameMs) {
    HeadlessHost host;
    host.pressKeyAt(keyInLastFrameOfFirstPassMs(firstFrameMs));
    std::vector<ShownScreen> shows;
    recordShows(host, shows);
    try {
        runIntro(host);
    } catch (const ProgramExit&) {
    }
    return shows;
}

double cpuSecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The bytes of each scroller frame's updates; the first frame's slot also holds what was
// drawn before it.
std::vector<std::size_t> frameBytes(const std::vector<ShownScreen>& shows,
                                    std::int64_t firstFrameMs, const Setting& setting) {
    FrameWriter writer(ColorMode::TrueColor, {}, setting.shiftCellsMax);
    std::vector<std::size_t> bytes(FRAMES_PER_PASS, 0);
    for (const ShownScreen& screen : shows) {
        const std::size_t size = writer.update(screen, setting.size).size();
        const std::int64_t slot = std::max<std::int64_t>(0, screen.atMs - firstFrameMs) / FRAME_MS;
        if (slot < FRAMES_PER_PASS) {
            bytes[static_cast<std::size_t>(slot)] += size;
        }
    }
    return bytes;
}

// Kept out of line so that an instruction count (valgrind --tool=callgrind) gives each of
// its two calls' cost apart. The bytes go to one string, as a server's for a viewer.
[[gnu::noinline]] void writeScreens(FrameWriter& writer, std::span<const ShownScreen> screens,
                                    TerminalSize size) {
    std::string out;
    for (const ShownScreen& screen : screens) {
        out.clear();
        writer.update(screen, size, out);
    }
}

struct ScreenCost {
    double wholeShowUs; // a screen, over every screen from the start
    double scrollerUs;  // a screen, over the scroller's screens alone
};

ScreenCost screenCost(const std::vector<ShownScreen>& shows, std::int64_t firstFrameMs,
                      const Setting& setting, int rounds) {
    const auto scrollerStart = std::find_if(shows.begin(), shows.end(), [&](const auto& screen) {
        return screen.atMs >= firstFrameMs;
    });
    const std::span<const ShownScreen> opening(shows.begin(), scrollerStart);
    const std::span<const ShownScreen> scroller(scrollerStart, shows.end());
    double openingSeconds = 0;
    double scrollerSeconds = 0;
    for (int round = 0; round < rounds; ++round) {
        FrameWriter writer(ColorMode::TrueColor, {}, setting.shiftCellsMax);
        const double startSeconds = cpuSecondsNow();
        writeScreens(writer, opening, setting.size);
        const double scrollerStartSeconds = cpuSecondsNow();
        writeScreens(writer, scroller, setting.size);
        openingSeconds += scrollerStartSeconds - startSeconds;
        scrollerSeconds += cpuSecondsNow() - scrollerStartSeconds;
    }
    return {(openingSeconds + scrollerSeconds) * 1e6 / (rounds * static_cast<double>(shows.size())),
            scrollerSeconds * 1e6 / (rounds * static_cast<double>(scroller.size()))};
}

void printSetting(const std::vector<ShownScreen>& shows, std::int64_t firstFrameMs,
                  const Setting& setting, int rounds) {
    const std::vector<std::size_t> bytes = frameBytes(shows, firstFrameMs, setting);
    const ScreenCost cost = screenCost(shows, firstFrameMs, setting, rounds);
    std::vector<std::size_t> steady(bytes.begin() + 1, bytes.end());
    std::sort(steady.begin(), steady.end());
    std::size_t total = 0;
    for (const std::size_t frame : steady) {
        total += frame;
    }
    std::printf("%-26s %3d x %-3d median %3zu, max %3zu bytes a frame, %6zu in frames 2..%d; "
                "%.2f us a screen, %.2f in the scroller\n",
                setting.what, setting.size.columns, setting.size.rows, steady[steady.size() / 2],
                steady.back(), total, FRAMES_PER_PASS, cost.wholeShowUs, cost.scrollerUs);
}

} // namespace

// The one argument, if given, is how many times the screens are written for the processor
// time (20 unless told); under an instruction count one is enough.
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::int64_t firstFrameMs = firstScrollerFrameMs();
    const std::vector<ShownScreen> shows = firstPass(firstFrameMs);
    const auto scrollerScreens = std::count_if(shows.begin(), shows.end(), [&](const auto& screen) {
        return screen.atMs >= firstFrameMs;
    });
    std::printf("the first scroller pass, 24-bit colour, %zu screens shown from the start, %td of "
                "them in the scroller; a frame holds %zu bytes of synchronized-update marks\n",
                shows.size(), scrollerScreens, SYNC_BEGIN.size() + SYNC_END.size());
    constexpr Setting SETTINGS[] = {
        {"every changed cell written", {80, 25}, 0},
        {"rows moved along", {80, 25}, ROW_SHIFT_CELLS_MAX},
        {"every changed cell written", {132, 43}, 0},
        {"rows moved along", {132, 43}, ROW_SHIFT_CELLS_MAX},
    };
    for (const Setting& setting : SETTINGS) {
        printSetting(shows, firstFrameMs, setting, rounds);
    }
    return 0;
}
