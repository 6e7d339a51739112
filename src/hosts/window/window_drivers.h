// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

// SDL's video drivers that show a window, for the displays the environment names, as
// SDL_VIDEODRIVER lists them: X11 first, as SDL 2 tries them; empty when it names none.
// Without one named, SDL would try the others, down to its offscreen driver, whose
// window no one sees, and Wayland's library would complain of its runtime directory.
std::string windowVideoDrivers(const char* x11Display, const char* waylandDisplay);

// Whether SDL's video driver of that name shows its windows on a screen.
bool showsWindows(std::string_view driver);

// Whether SDL_VIDEODRIVER's value names one of SDL's video drivers: SDL takes a list split
// by commas, each name in any case.
bool namesAKnownDriver(std::string_view chosen, const std::vector<std::string>& known);
