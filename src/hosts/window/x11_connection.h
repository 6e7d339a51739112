// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <SDL.h>
#include <cstdint>
#include <span>

// What the window host needs of the X server under an SDL window, where it has one. Xlib
// stays in its own file: its macros clash with other headers.

// Xlib meets an X server that went away, and a window that another client destroyed
// (`xdotool windowclose`), with a line of its own on standard error and exit(1), from
// inside whatever call found it out. Once these have been called for a window on X11, the
// loss and the window's end are only noted, the calls that follow fail, and the program
// ends its own way. Nothing for a window elsewhere.
//
// Before SDL's video opens: SDL puts a handler of its own in front as its video opens,
// which passes Xlib's errors on to the one it found there, and puts that one back as its
// video shuts. Errors about anything but the window go where they went before.
void catchX11WindowErrors();
// Once the window is open.
void noteX11ConnectionLoss(SDL_Window* window);
// Whether the X server has gone away since.
bool x11ConnectionLost();
// Whether the X server has said since that the window is no more.
bool x11WindowDestroyed();

// Gives the window its icon, _NET_WM_ICON's values as window_icon.h holds them. Nothing
// for a window elsewhere: a Wayland compositor shows the icon of the desktop entry named by
// the window's application id, which SDL takes from the program's name.
void setX11WindowIcon(SDL_Window* window, std::span<const std::uint32_t> icon);

// Whether a window manager runs on the window's X screen (it says so as the EWMH has
// it); true for a window elsewhere, where the compositor is the window manager. Without
// one, a request for full screen goes unanswered.
bool windowManagerRuns(SDL_Window* window);
