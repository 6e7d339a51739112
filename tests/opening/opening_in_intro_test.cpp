// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/program_exit.h"
#include "console/screen_memory.h"
#include "hosts/headless/headless_host.h"
#include "show/run_intro.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

struct KeyDuringOpening {
    std::int64_t keyAtMs;
    std::int64_t openingEndMs;
};

// The spiral, the box, frame 17 of the wave, and the closing sweep, which no longer polls.
const std::array<KeyDuringOpening, 4> KEYS{{{100, 4659}, {2000, 4659}, {4657, 4689}, {6500, 6933}}};

// After the opening: curtain wipe 500 ms, the first scroller frame's tune step 80 ms, then
// the closing curtain wipe.
constexpr std::int64_t WIPE_MS = 500;
constexpr std::int64_t TUNE_STEP_MS = 80;

TEST(OpeningInIntro, AKeyDuringTheOpeningEndsTheIntroAtTheFirstScrollerFrame) {
    for (const KeyDuringOpening& key : KEYS) {
        SCOPED_TRACE("key at " + std::to_string(key.keyAtMs) + " ms");
        HeadlessHost host;
        host.pressKeyAt(key.keyAtMs);
        // Far past the expected end, so that a key that is lost cannot keep the run going.
        host.stopAt(60'000);
        bool firstFrameShown = false;
        const std::int64_t firstFrameMs = key.openingEndMs + WIPE_MS;
        host.observeShows([&](std::int64_t atMs, const ScreenState& screen) {
            if (atMs != firstFrameMs || firstFrameShown) {
                return;
            }
            firstFrameShown = true;
            // The title line on row 2 and the message's first character at column 79.
            const std::string title = "Iron Vanguards   -   Cracked 07/19/91";
            for (std::size_t at = 0; at < title.size(); ++at) {
                const int column = 22 + static_cast<int>(at);
                EXPECT_EQ(screen.cells[cellOffset(column, 2)],
                          static_cast<std::uint8_t>(title[at]));
            }
            EXPECT_EQ(screen.cells[cellOffset(79, 24)], 'T');
            EXPECT_EQ(screen.cells[cellOffset(78, 24)], ' ');
        });

        int exitCode = -1;
        try {
            runIntro(host);
        } catch (const ProgramExit& exit) {
            exitCode = exit.code;
        } catch (const RunStopped&) {
            ADD_FAILURE() << "the intro was still running at 60,000 ms";
        }
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(firstFrameShown);
        EXPECT_EQ(host.nowMs(), key.openingEndMs + WIPE_MS + TUNE_STEP_MS + WIPE_MS);

        // The opening ends silent; then one tune step sounds and is silenced.
        const std::vector<ToneChange>& tones = host.tones();
        const auto mainShow =
            std::find(tones.begin(), tones.end(), ToneChange{key.openingEndMs, 0});
        ASSERT_NE(mainShow, tones.end());
        ASSERT_NE(mainShow + 1, tones.end());
        EXPECT_EQ(mainShow[1].atMs, firstFrameMs);
        EXPECT_EQ(tones.back(), (ToneChange{firstFrameMs + TUNE_STEP_MS, 0}));
        for (auto tone = mainShow + 1; tone + 1 != tones.end(); ++tone) {
            EXPECT_LT(tone->atMs, firstFrameMs + TUNE_STEP_MS);
        }
    }
}

} // namespace
