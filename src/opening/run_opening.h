// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class TextConsole;

// The opening sequence, played once before the main show: edge wipe, spiral, a pause, then
// the presents box and the title wave with its closing sweep. It starts from the screen as
// the console found it, blanks in the TextAttr taken over at start-up, and leaves a key
// that cut the wave short in the keyboard queue.
void runOpening(TextConsole& console);
