// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/program_exit.h"
#include "hosts/headless/headless_host.h"
#include "hosts/terminal/emulated_terminal.h"
#include "hosts/terminal/frame_writer.h"
#include "hosts/terminal/terminal_shows.h"
#include "show/run_intro.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct Setting {
    ColorMode mode;
    TerminalSize size;
};

void PrintTo(const Setting& setting, std::ostream* out) {
    *out << (setting.mode == ColorMode::TrueColor ? "24-bit colour, " : "16 colours, ")
         << setting.size.columns << " x " << setting.size.rows;
}

class ShowOnTerminal : public testing::TestWithParam<Setting> {};

// The whole show to a key in the scroller, every screen it shows written for a terminal
// that moves rows along (the scroller's row is sent so): after each update the emulator
// shows exactly that screen, the terminal around a centred console untouched.
TEST_P(ShowOnTerminal, ShowsEveryScreenExactlyWithRowsMoved) {
    const Setting setting = GetParam();
    EmulatedTerminal terminal(setting.size.columns, setting.size.rows);
    FrameWriter writer(setting.mode, {}, ROW_SHIFT_CELLS_MAX);
    HeadlessHost host;
    host.pressKeyAt(30'000);
    host.observeShows([&](std::int64_t atMs, const ScreenState& screen) {
        if (testing::Test::HasFailure()) {
            return;
        }
        terminal.feed(writer.update(screen, setting.size));
        expectShows(terminal, screen, setting.size);
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "at " << atMs << " ms";
        }
    });
    try {
        runIntro(host);
    } catch (const ProgramExit&) {
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ShowOnTerminal,
                         testing::Values(Setting{ColorMode::TrueColor, {80, 25}},
                                         Setting{ColorMode::SixteenColors, {100, 30}}));

} // namespace
