// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <SDL.h>
#include <optional>

// What the window host needs of the X server under an SDL window, where it has one. Xlib
// stays in its own file: its macros clash with other headers.

// Xlib meets an X server that went away with a line of its own on standard error and
// exit(1), from inside whatever call found it out. Once this has been called for a window
// on X11, the loss is only noted, the calls on the dead connection fail, and the program
// ends its own way. Nothing for a window elsewhere.
void noteX11ConnectionLoss(SDL_Window* window);
// Whether the X server has gone away since.
bool x11ConnectionLost();

// Whether a window manager runs on the window's X screen (it says so as the EWMH has
// it); true for a window elsewhere, where the compositor is the window manager. Without
// one, a request for full screen goes unanswered.
bool windowManagerRuns(SDL_Window* window);
