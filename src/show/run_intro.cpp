// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/run_intro.h"

#include "console/text_console.h"
#include "opening/run_opening.h"
#include "pictures/built_in_pictures.h"
#include "pictures/show_picture.h"
#include "screen/screen_routines.h"
#include "show/scroll_message.h"

// Plays the opening, wipes to one of two pictures, adds the title line, then scrolls the message
// over and over. The last loop has no exit, so callers get control back only by an exception.
void runIntro(ConsoleHost& host, std::optional<int> picture) {
    TextConsole console(host);
    runOpening(console);

    TuneState tune{1, 1};
    hideCursor(console);
    console.setTextBackground(0);
    curtainWipe(console);
    console.randomize();
    // Drawn even when the caller names a picture, which then overrides it.
    const int randomChoice = console.randomBelow(2) + 1;
    const int choice = picture.value_or(randomChoice);
    // Any choice other than 1 shows the second picture.
    if (choice == 1) {
        showPicture(console, PICTURE_ONE, 1, 1, static_cast<std::uint16_t>(PICTURE_ONE.size()));
    } else {
        showPicture(console, PICTURE_TWO, 1, 1, static_cast<std::uint16_t>(PICTURE_TWO.size()));
    }
    showTitleLine(console);
    for (;;) {
        scrollMessage(console, tune);
    }
}
