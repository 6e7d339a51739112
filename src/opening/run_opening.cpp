// SPDX-License-Identifier: GPL-2.0-or-later
#include "opening/run_opening.h"

#include "console/text_console.h"
#include "opening/edge_wipe_and_spiral.h"
#include "opening/presents_box_and_title_wave.h"
#include "screen/screen_routines.h"

namespace {

constexpr std::uint16_t PAUSE_AFTER_SPIRAL_MS = 500;

} // namespace

void runOpening(TextConsole& console) {
    hideCursor(console);

    // A width of 79 blanks columns 1..79 of row 25 and stops on column 80: a write into
    // the screen's last cell would scroll it up.
    console.gotoXY(1, 25);
    console.writeChar(' ', 79);
    // The four outermost columns on each side, alternating from the outside in.
    for (std::int16_t n = 1; n <= 4; ++n) {
        clearColumn(console, static_cast<std::uint8_t>(n));
        clearColumn(console, static_cast<std::uint8_t>(81 - n));
    }

    spiralFill(console);
    console.delayMs(PAUSE_AFTER_SPIRAL_MS);
    titleWave(console);
}
