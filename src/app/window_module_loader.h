// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "hosts/window/window_settings.h"
#include "sound/speaker_output.h"

#include <memory>

// Loads the window front end's module (see hosts/window/window_module.h), from beside the
// program or, installed, from the program's library folder, and opens a window with it.
// Throws NoWindow when the module or the libraries it needs cannot be loaded, or when it
// finds no display. The module stays loaded for the rest of the process.
std::unique_ptr<ConsoleHost> openWindowHost(SpeakerOutput& speaker, const WindowSettings& settings);
