// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/program_exit.h"
#include "console/text_console.h"
#include "hosts/headless/headless_host.h"
#include "measure/shown_screens.h"
#include "support/screen_text.h"
#include "tune/tune_tables.h"
#include "tune/tune_tick.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Plays ticks of the tune on a headless console and compares the tone changes, the time taken and
// the next position with values worked out here. Most tests go through playOneTick, which gives
// each tick a new host and console, and take their expected tones from trillTones. The whole-tune
// and key tests keep one console over their run, since they depend on time adding up and on what
// follows a step.
struct TickResult {
    std::vector<ToneChange> tones;
    TuneState after;
    std::int64_t durationMs;
};

// The state is a copy that the tick advances, so the returned one is the position after it. The
// console is new, so its schedule time is the tick's own duration.
TickResult playOneTick(TuneState state) {
    HeadlessHost host;
    TextConsole console(host);
    tuneTick(console, state);
    return {host.tones(), state, console.scheduleMs()};
}

// What a step sounds, 5 ms a tone, from the vibrato pattern of its stages.
std::vector<ToneChange> trillTones(int stages, int firstHz, int secondHz) {
    // Both tones of a stage get the same offset. With 82 and 110 Hz, stage 3 gives 83 Hz at 30 ms
    // and 111 Hz at 35 ms. At most eight stages fit the table.
    const int offsets[] = {-1, 0, 0, 1, 0, -1, 0, 0};
    std::vector<ToneChange> tones;
    for (int stage = 0; stage < stages; ++stage) {
        tones.push_back({stage * 10, static_cast<std::uint16_t>(firstHz + offsets[stage])});
        tones.push_back({stage * 10 + 5, static_cast<std::uint16_t>(secondHz + offsets[stage])});
    }
    return tones;
}

} // namespace

TEST(VibratoOffsets, AreTheTruncatedSineOfFiveTimesTheStage) {
    for (int stage = 1; stage <= TRILL_STAGES_HELD; ++stage) {
        // Truncation goes towards zero: stage 1 gives 1.1 * sin(5) = -1.05, so -1, and stage 2
        // gives -0.60, so 0. Stage 4 only just reaches 1, at 1.004.
        const auto expected = static_cast<std::int16_t>(std::trunc(1.1 * std::sin(5.0 * stage)));
        EXPECT_EQ(VIBRATO_OFFSETS[static_cast<std::size_t>(stage - 1)], expected) << stage;
    }
}

TEST(TuneTick, AHeldStepTrillsForEightStagesAndKeepsSounding) {
    const TickResult result = playOneTick({1, 1});
    EXPECT_EQ(result.tones, trillTones(8, 82, 110));
    EXPECT_EQ(result.durationMs, 80);
    EXPECT_EQ(result.after.bar, 1);
    EXPECT_EQ(result.after.step, 2);
}

TEST(TuneTick, ARestStepTrillsForSixStagesThenRests20Ms) {
    std::vector<ToneChange> expected = trillTones(6, 98, 98);
    // Six stages of 10 ms end at 60 ms; the silence then fills the step up to 80 ms.
    expected.push_back({60, 0});
    const TickResult result = playOneTick({1, 24});
    EXPECT_EQ(result.tones, expected);
    EXPECT_EQ(result.durationMs, 80);
}

TEST(TuneTick, AdvancesThroughStepsAndBars) {
    // Step 24 leads to step 1 of the next bar, and bar 4 back to bar 1. A position outside the
    // bars or steps sounds nothing and takes no time, yet its step still goes up by one.
    const struct {
        TuneState before;
        TuneState after;
        bool plays;
    } cases[] = {
        {{1, 1}, {1, 2}, true},  {{1, 24}, {2, 1}, true},   {{3, 12}, {3, 13}, true},
        {{4, 24}, {1, 1}, true}, {{0, 5}, {0, 6}, false},   {{5, 3}, {5, 4}, false},
        {{2, 0}, {2, 1}, false}, {{2, 25}, {2, 26}, false},
    };
    for (const auto& c : cases) {
        const TickResult result = playOneTick(c.before);
        EXPECT_EQ(result.after.bar, c.after.bar) << c.before.bar << "/" << c.before.step;
        EXPECT_EQ(result.after.step, c.after.step) << c.before.bar << "/" << c.before.step;
        EXPECT_EQ(!result.tones.empty(), c.plays) << c.before.bar << "/" << c.before.step;
        EXPECT_EQ(result.durationMs, c.plays ? 80 : 0);
    }
}

TEST(TuneTick, BarsTwoAndThreeRepeatBarOneAndBarFourDiffersOnlyInItsFirstTwelveSteps) {
    for (std::int16_t step = 1; step <= STEPS_PER_BAR; ++step) {
        const auto barOne = playOneTick({1, step}).tones;
        EXPECT_EQ(playOneTick({2, step}).tones, barOne) << step;
        EXPECT_EQ(playOneTick({3, step}).tones, barOne) << step;
        // Comparing the equality with step > 12 checks both halves: steps 1 to 12 must differ from
        // bar one, and the later ones must match it.
        EXPECT_EQ(playOneTick({4, step}).tones == barOne, step > 12) << step;
    }
}

TEST(TuneTick, TheWholeTuneLastsNinetySixStepsOf80MsWithinItsPitchRange) {
    HeadlessHost host;
    TextConsole console(host);
    TuneState tune{1, 1};
    // Four bars of 24 steps bring the position back to bar 1, step 1, after 7680 ms.
    for (int tick = 1; tick <= 96; ++tick) {
        tuneTick(console, tune);
        EXPECT_EQ(console.scheduleMs(), tick * 80);
    }
    EXPECT_EQ(tune.bar, 1);
    EXPECT_EQ(tune.step, 1);
    for (const ToneChange& tone : host.tones()) {
        // Rests are tone changes of 0 Hz and would fail the lower bound.
        if (tone.pitchHz != 0) {
            EXPECT_GE(tone.pitchHz, 81);
            EXPECT_LE(tone.pitchHz, 148);
        }
    }
}

TEST(TuneTick, AKeyEndsTheProgramOnlyAfterTheStepWithSilenceAndTheCurtainWipe) {
    HeadlessHost host;
    // Both keys come within the first 80 ms step, which must still sound in full before the
    // program ends.
    host.pressKeyAt(30, 'a');
    host.pressKeyAt(31, 'b');
    std::vector<ShownScreen> shows;
    recordShows(host, shows);
    TextConsole console(host);
    TuneState tune{1, 1};

    // Stays -1 if the tick returns without throwing, so a missing exit fails the check.
    int exitCode = -1;
    try {
        tuneTick(console, tune);
    } catch (const ProgramExit& exit) {
        exitCode = exit.code;
    }
    EXPECT_EQ(exitCode, 0);

    std::vector<ToneChange> expected = trillTones(8, 82, 110);
    expected.push_back({80, 0});
    EXPECT_EQ(host.tones(), expected);
    // The tick has already advanced the caller's state when the exception leaves it.
    EXPECT_EQ(tune.step, 2);
    // One key taken, the other still waiting.
    EXPECT_TRUE(console.keyPressed());
    EXPECT_EQ(console.readKey(), 'b');

    // The wipe: 25 steps of 20 ms after the step, then the final screen.
    EXPECT_EQ(console.scheduleMs(), 80 + 500);
    std::vector<std::int64_t> wipeShows;
    for (const ShownScreen& shown : shows) {
        // Leaves out anything shown during the step itself.
        if (shown.atMs >= 80) {
            wipeShows.push_back(shown.atMs);
        }
    }
    // 25 wipe screens run from 80 ms to 80 + 24 * 20 = 560 ms, and the final screen follows at 580
    // ms.
    ASSERT_EQ(wipeShows.size(), 26u);
    EXPECT_EQ(wipeShows.front(), 80);
    EXPECT_EQ(wipeShows[24], 560);
    EXPECT_EQ(wipeShows.back(), 580);
}
