// SPDX-License-Identifier: GPL-2.0-or-later
#include "program_module.h"

#include <array>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

void* ProgramModule::entry(const char* symbol) const {
    return handle == nullptr ? nullptr : dlsym(handle, symbol);
}

ProgramModule loadProgramModule(const char* fileName) {
    // One module at a time, as the dynamic loader does under a lock of its own, which
    // ThreadSanitizer does not see: what one module's libraries set up as they load (Xlib's
    // lock, made as libX11 loads under libpulse on the speaker's thread) would seem to race
    // with its use under the other module (SDL's, on the main thread).
    static std::mutex loading;
    const std::lock_guard lock(loading);
    std::error_code error;
    const fs::path programFolder = fs::read_symlink("/proc/self/exe", error).parent_path();
    const std::array<fs::path, 2> places = {
        programFolder / fileName,
        programFolder / INTRO_MODULES_FROM_PROGRAM / fileName,
    };
    ProgramModule module{nullptr, "not found"};
    for (const fs::path& place : places) {
        if (!fs::exists(place, error)) {
            continue;
        }
        module.handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module.handle != nullptr) {
            module.whyNot.clear();
            return module;
        }
        module.whyNot = dlerror();
    }
    return module;
}
