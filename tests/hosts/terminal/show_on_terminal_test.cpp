// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/program_exit.h"
#include "hosts/headless/headless_host.h"
#include "hosts/terminal/emulated_terminal.h"
#include "hosts/terminal/frame_writer.h"
#include "hosts/terminal/terminal_shows.h"
#include "show/run_intro.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>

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

// FNV-1a, 64 bits: enough to tell one stream of updates from another.
struct UpdatesDigest {
    std::uint64_t hash = 14695981039346656037ULL;
    std::uint64_t bytes = 0;

    void add(std::string_view update) {
        // Each update's length too, so that the same bytes cut differently count apart.
        for (const char byte : std::to_string(update.size()) + ':' + std::string(update)) {
            hash = (hash ^ static_cast<std::uint8_t>(byte)) * 1099511628211ULL;
        }
        bytes += update.size();
    }
};

struct RecordedShow {
    ColorMode mode;
    TerminalSize size;
    int shiftCellsMax;
    // From smallMs to largeMs the terminal is one row too small, so the notice is shown
    // and the console drawn again after it.
    std::int64_t smallMs;
    std::int64_t largeMs;
    std::uint64_t hash;
    std::uint64_t bytes;
};

// The bytes the writer sent for the whole show to a key in the scroller, as they were
// recorded once they had been seen right on the emulator: a faster writer must send the
// very same.
TEST(ShowOnTerminal, SendsTheRecordedBytes) {
    constexpr std::array<RecordedShow, 4> SHOWS = {{
        {ColorMode::TrueColor, {80, 25}, ROW_SHIFT_CELLS_MAX, 0, 0, 12489133946350969000ULL, 94294},
        {ColorMode::Palette256,
         {132, 43},
         ROW_SHIFT_CELLS_MAX,
         0,
         0,
         13841377638387880860ULL,
         84537},
        {ColorMode::SixteenColors, {100, 30}, 0, 0, 0, 4338941374613980327ULL, 88399},
        {ColorMode::SixteenColors, {80, 25}, 1, 24'000, 25'000, 10607537915368441097ULL, 77350},
    }};
    for (const RecordedShow& show : SHOWS) {
        FrameWriter writer(show.mode, {}, show.shiftCellsMax);
        UpdatesDigest digest;
        HeadlessHost host;
        host.pressKeyAt(30'000);
        host.observeShows([&](std::int64_t atMs, const ScreenState& screen) {
            const bool small = atMs >= show.smallMs && atMs < show.largeMs;
            const TerminalSize size{show.size.columns, show.size.rows - (small ? 1 : 0)};
            digest.add(writer.update(screen, size));
        });
        try {
            runIntro(host);
        } catch (const ProgramExit&) {
        }
        EXPECT_EQ(digest.hash, show.hash) << show.size.columns << " x " << show.size.rows;
        EXPECT_EQ(digest.bytes, show.bytes) << show.size.columns << " x " << show.size.rows;
    }
}

} // namespace
