// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "hosts/window/window_settings.h"
#include "sound/speaker_output.h"

// The window front end is a module of its own, which the program loads only once it has
// chosen a window: SDL and the display's libraries under it (X11, Wayland, D-Bus...) are
// then never loaded by a program that runs in a terminal, nor needed for it to start.
//
// The module's one entry: a new window host, which the caller owns; throws NoWindow as
// WindowHost does.
extern "C" [[gnu::visibility("default")]] ConsoleHost*
introOpenWindowHost(SpeakerOutput& speaker, const WindowSettings& settings);
using OpenWindowHost = decltype(&introOpenWindowHost);
inline constexpr const char* OPEN_WINDOW_HOST_SYMBOL = "introOpenWindowHost";
