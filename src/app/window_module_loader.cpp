// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_module_loader.h"

#include "hosts/window/window_module.h"
#include "program_module.h"

// Loads the window module on the first call and has its entry make the host, which the caller then
// owns. The static keeps a failed load too, so later calls throw the same reason without looking
// for the file again.
std::unique_ptr<ConsoleHost> openWindowHost(SpeakerOutput& speaker,
                                            const WindowSettings& settings) {
    static const ProgramModule module = loadProgramModule(INTRO_WINDOW_MODULE);
    if (module.handle == nullptr) {
        throw NoWindow("no window: cannot load the window front end (" + module.whyNot + ")");
    }
    const auto open = reinterpret_cast<OpenWindowHost>(module.entry(OPEN_WINDOW_HOST_SYMBOL));
    if (open == nullptr) {
        throw NoWindow("no window: cannot load the window front end (no entry in its module)");
    }
    return std::unique_ptr<ConsoleHost>(open(speaker, settings));
}
