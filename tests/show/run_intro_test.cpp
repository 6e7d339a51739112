// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/program_exit.h"
#include "hosts/headless/headless_host.h"
#include "measure/first_pass_schedule.h"
#include "measure/shown_screens.h"
#include "show/run_intro.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>

namespace {

struct IntroRun {
    int exitCode = -1;
    std::int64_t endMs = 0;
};

IntroRun runToEnd(HeadlessHost& host) {
    IntroRun run;
    try {
        runIntro(host);
    } catch (const ProgramExit& exit) {
        run.exitCode = exit.code;
    }
    run.endMs = host.nowMs();
    return run;
}

const ShownScreen& shownAt(const std::vector<ShownScreen>& shows, std::int64_t atMs) {
    for (const ShownScreen& shown : shows) {
        if (shown.atMs == atMs) {
            return shown;
        }
    }
    throw std::out_of_range("nothing shown at " + std::to_string(atMs));
}

// The time the last tune step began: the last step before the exit's silence is held,
// sixteen tones from its start.
std::int64_t lastStepStartMs(const std::vector<ToneChange>& tones) {
    EXPECT_GE(tones.size(), 17u);
    EXPECT_EQ(tones.back().pitchHz, 0);
    return tones[tones.size() - 17].atMs;
}

} // namespace

TEST(RunIntro, AKeyWaitingFromTheStartEndsTheIntroAfterTheFirstScrollerFrame) {
    HeadlessHost host;
    host.pressKeyAt(0);
    std::vector<ShownScreen> shows;
    recordShows(host, shows);
    const IntroRun run = runToEnd(host);
    EXPECT_EQ(run.exitCode, 0);

    // One step of the tune (bar 1, step 1), silence, then the 500 ms curtain wipe.
    const std::vector<ToneChange>& tones = host.tones();
    const std::int64_t stepMs = lastStepStartMs(tones);
    const int heldPattern[] = {81, 109, 82, 110, 82, 110, 83, 111,
                               82, 110, 81, 109, 82, 110, 82, 110};
    for (std::size_t index = 0; index < 16; ++index) {
        const ToneChange& tone = tones[tones.size() - 17 + index];
        EXPECT_EQ(tone.pitchHz, heldPattern[index]);
        EXPECT_EQ(tone.atMs, stepMs + 5 * static_cast<std::int64_t>(index));
    }
    EXPECT_EQ(tones.back().atMs, stepMs + 80);
    EXPECT_EQ(run.endMs, stepMs + 80 + 500);

    const ShownScreen& firstFrame = shownAt(shows, stepMs);
    EXPECT_EQ(characterAt(firstFrame.cells, 79, 24), 'T');
    EXPECT_EQ(rowText(firstFrame.cells, 24, 2, 78).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(rowText(firstFrame.cells, 2, 22, 58), "Iron Vanguards   -   Cracked 07/19/91");
    EXPECT_TRUE(firstFrame.cursorHidden);
}

TEST(RunIntro, EndsOnABlackScreenWithTheCursorHiddenAtTheTopLeft) {
    HeadlessHost host;
    host.pressKeyAt(5'000);
    std::vector<ShownScreen> shows;
    recordShows(host, shows);
    EXPECT_EQ(runToEnd(host).exitCode, 0);
    const ShownScreen& last = shows.back();
    EXPECT_TRUE(everyCellIs(last.cells, ' ', 0x01));
    EXPECT_TRUE(last.cursorHidden);
    EXPECT_EQ(last.cursorColumn, 1);
    EXPECT_EQ(last.cursorRow, 1);
}

TEST(RunIntro, AKeyIsSeenAtTheEndOfTheTuneStepItArrivesIn) {
    const std::int64_t firstStepMs = firstScrollerFrameMs();
    for (const std::int64_t intoStepMs : {1, 40, 79, 80}) {
        HeadlessHost host;
        const std::int64_t keyMs = firstStepMs + 10 * 80 + intoStepMs;
        host.pressKeyAt(keyMs);
        const IntroRun run = runToEnd(host);
        // A key that arrives just as a step ends is there for that step's poll.
        const std::int64_t stepEndMs = firstStepMs + 11 * 80;
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.endMs, stepEndMs + 500) << intoStepMs;
        EXPECT_EQ(host.tones().back(), (ToneChange{stepEndMs, 0})) << intoStepMs;
    }
}

TEST(RunIntro, CtrlBreakEndsAtTheNextWriteWithoutTheWipeOrSilence) {
    const std::int64_t firstStepMs = firstScrollerFrameMs();
    HeadlessHost host;
    // During step 31, a held one: its last tone is still sounding when frame 32 is drawn.
    host.breakAt(firstStepMs + 30 * 80 + 30);
    std::vector<ShownScreen> shows;
    recordShows(host, shows);
    const IntroRun run = runToEnd(host);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.endMs, firstStepMs + 31 * 80);
    EXPECT_NE(host.tones().back().pitchHz, 0);
    EXPECT_LT(host.tones().back().atMs, run.endMs);
    // Frame 32 starts its text on column 48: the first character it writes is the break.
    const ShownScreen& last = shows.back();
    EXPECT_EQ(rowText(last.cells, 2, 22, 58), "Iron Vanguards   -   Cracked 07/19/91");
    EXPECT_EQ(rowText(last.cells, 24, 47, 50), " ^C.");
    EXPECT_EQ(last.cursorColumn, 1);
    EXPECT_EQ(last.cursorRow, 25);
}

TEST(RunIntro, WithoutAKeyTheScrollerPassesGoOnAndTheTuneRunsAcrossThem) {
    HeadlessHost host;
    host.stopAt(120'000);
    bool stopped = false;
    try {
        runIntro(host);
    } catch (const RunStopped& stop) {
        stopped = stop.atMs == 120'000;
    }
    EXPECT_TRUE(stopped);
    // The tune's 96 steps repeat: every step's first tone comes 80 ms after the last one's,
    // and the pattern 7,680 ms later is the same.
    std::vector<ToneChange> stepStarts;
    const std::vector<ToneChange>& tones = host.tones();
    const std::int64_t firstMs = firstScrollerFrameMs();
    for (const ToneChange& tone : tones) {
        if (tone.atMs >= firstMs && (tone.atMs - firstMs) % 80 == 0) {
            stepStarts.push_back(tone);
        }
    }
    ASSERT_GT(stepStarts.size(), 2u * 96);
    for (std::size_t index = 96; index < stepStarts.size(); ++index) {
        EXPECT_EQ(stepStarts[index].pitchHz, stepStarts[index - 96].pitchHz) << index;
        EXPECT_EQ(stepStarts[index].atMs, stepStarts[index - 96].atMs + 7'680) << index;
    }
}
