// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_module_loader.h"

#include "hosts/window/window_module.h"

#include <array>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void* loadModule() {
    std::error_code error;
    const fs::path programFolder = fs::read_symlink("/proc/self/exe", error).parent_path();
    const std::array<fs::path, 2> places = {
        programFolder / INTRO_WINDOW_MODULE,
        programFolder / INTRO_WINDOW_MODULE_FROM_PROGRAM / INTRO_WINDOW_MODULE,
    };
    std::string why = "not found";
    for (const fs::path& place : places) {
        if (!fs::exists(place, error)) {
            continue;
        }
        if (void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return module;
        }
        why = dlerror();
    }
    throw NoWindow("no window: cannot load the window front end (" + why + ")");
}

} // namespace

std::unique_ptr<ConsoleHost> openWindowHost(SpeakerOutput& speaker,
                                            const WindowSettings& settings) {
    static void* const module = loadModule();
    const auto open = reinterpret_cast<OpenWindowHost>(dlsym(module, OPEN_WINDOW_HOST_SYMBOL));
    if (open == nullptr) {
        throw NoWindow("no window: cannot load the window front end (no entry in its module)");
    }
    return std::unique_ptr<ConsoleHost>(open(speaker, settings));
}
