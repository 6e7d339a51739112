// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/screen_routines.h"

#include "console/screen_memory.h"
#include "console/text_console.h"

namespace {

// Small screen effects that act through the console and leave its cursor and colours changed.
constexpr std::uint16_t WIPE_STEP_MS = 20;
constexpr std::uint8_t TITLE_ROW = 2;

} // namespace

void hideCursor(TextConsole& console) {
    // Read first so that only the hidden bit changes and the rest of the shape is kept.
    CursorShape shape = console.readCursorShape();
    shape.startLine |= CURSOR_HIDDEN_BIT;
    console.setCursorShape(shape);
}

void curtainWipe(TextConsole& console) {
    console.gotoXY(1, 1);
    console.setTextBackground(0);
    for (int step = 0; step < SCREEN_ROWS; ++step) {
        // The cursor stays on row 1, so each inserted line pushes everything down by one.
        console.insertLine();
        console.delayMs(WIPE_STEP_MS);
    }
}

void showTitleLine(TextConsole& console) {
    console.setTextColor(BAND_TEXT_COLOUR);
    console.setTextBackground(BAND_BACKGROUND);
    // 40 - 37 / 2 is 22, so the title covers columns 22..58.
    console.gotoXY(static_cast<std::uint8_t>(SCREEN_COLUMNS / 2 - TITLE_LINE.size() / 2),
                   TITLE_ROW);
    console.writeString(TITLE_LINE);
}
