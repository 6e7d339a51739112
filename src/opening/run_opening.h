#pragma once

class TextConsole;

// The opening sequence, played once before the main show.
void runOpening(TextConsole& console);
