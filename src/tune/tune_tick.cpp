// SPDX-License-Identifier: GPL-2.0-or-later
#include "tune/tune_tick.h"

#include "console/text_console.h"
#include "screen/screen_routines.h"
#include "tune/trills.h"
#include "tune/tune_tables.h"

namespace {

// Plays the tune one step a call and ends the program when a key is waiting. tuneTick plays the
// step first, then moves the state on, and looks for a key last, so a key pressed during a step
// takes effect after it. A bar or step out of range plays nothing, but the state still advances.
void playStep(TextConsole& console, const TuneState& tune) {
    if (tune.bar < 1 || tune.bar > BARS || tune.step < 1 || tune.step > STEPS_PER_BAR) {
        return;
    }
    const TuneStep& entry = TUNE_STEPS[static_cast<std::size_t>(tune.step - 1)];
    const TrillPitches& pitches = tune.bar == BARS ? entry.barFour : entry.barsOneToThree;
    if (entry.figure == TrillFigure::Held) {
        trillHeld(console, pitches.firstHz, pitches.secondHz);
    } else {
        trillRest(console, pitches.firstHz, pitches.secondHz);
    }
}

// The step's wrap carries into the bar: bar 1, step 24 goes to bar 2, step 1, and bar 4, step 24
// back to bar 1, step 1.
void advance(TuneState& tune) {
    ++tune.step;
    if (tune.step == STEPS_PER_BAR + 1) {
        tune.step = 1;
        ++tune.bar;
        if (tune.bar == BARS + 1) {
            tune.bar = 1;
        }
    }
}

} // namespace

void tuneTick(TextConsole& console, TuneState& tune) {
    playStep(console, tune);
    advance(tune);
    if (console.keyPressed()) {
        console.readKey();
        // A held trill leaves its second pitch on, which would otherwise sound on into the wipe.
        console.soundOff();
        curtainWipe(console);
        console.haltProgram(0);
    }
}
