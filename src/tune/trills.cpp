// SPDX-License-Identifier: GPL-2.0-or-later
#include "tune/trills.h"

#include "console/text_console.h"
#include "tune/tune_tables.h"

namespace {

// Plays a trill as stages of two short tones, both moved by the stage's vibrato offset. The two
// trills share playStages and differ in their stage count and ending, yet last equally long: 8
// stages of 10 ms, or 6 of them and 20 ms of rest, are 80 ms.
constexpr std::uint16_t TRILL_TONE_MS = 5;
constexpr std::uint16_t REST_MS = 20;

void playStages(TextConsole& console, int stages, std::int16_t firstHz, std::int16_t secondHz) {
    for (int stage = 1; stage <= stages; ++stage) {
        // Stages count from 1 and the table from 0, so stages may not exceed the table's eight
        // entries. Stage 1 of 82 and 110 Hz has offset -1 and sounds 81 and 109.
        const std::int16_t offsetHz = VIBRATO_OFFSETS[static_cast<std::size_t>(stage - 1)];
        console.soundOn(static_cast<std::uint16_t>(firstHz + offsetHz));
        console.delayMs(TRILL_TONE_MS);
        console.soundOn(static_cast<std::uint16_t>(secondHz + offsetHz));
        console.delayMs(TRILL_TONE_MS);
    }
}

} // namespace

void trillHeld(TextConsole& console, std::int16_t firstHz, std::int16_t secondHz) {
    playStages(console, TRILL_STAGES_HELD, firstHz, secondHz);
}

void trillRest(TextConsole& console, std::int16_t firstHz, std::int16_t secondHz) {
    playStages(console, TRILL_STAGES_REST, firstHz, secondHz);
    console.soundOff();
    console.delayMs(REST_MS);
}
