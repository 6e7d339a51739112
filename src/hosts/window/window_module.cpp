// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_module.h"

#include "hosts/window/window_host.h"

// Constructs the window host behind an unmangled name, which OPEN_WINDOW_HOST_SYMBOL's text must
// match.
extern "C" ConsoleHost* introOpenWindowHost(SpeakerOutput& speaker,
                                            const WindowSettings& settings) {
    return new WindowHost(speaker, settings);
}
