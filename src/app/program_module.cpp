// SPDX-License-Identifier: GPL-2.0-or-later
#include "program_module.h"

#include "command_line/shell_quoted.h"
#include "module_file.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The kernel's own account of where the program is; nothing where /proc is not there
// (a chroot, a sandbox) or does not give an absolute path.
std::optional<fs::path> programFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) {
        return std::nullopt;
    }
    return program.parent_path();
}

// Every place is absolute: a relative one would be taken from the current folder, and a
// bare name looked for along the library search path, both where any user may put a file.
std::vector<fs::path> modulePlaces(const char* fileName) {
    if (const std::optional<fs::path> folder = programFolder()) {
        return {*folder / fileName,
                (*folder / INTRO_MODULES_FROM_PROGRAM / fileName).lexically_normal()};
    }
    return {fs::path(INTRO_MODULES_INSTALLED) / fileName};
}

// The loader's text begins with the file's name, which is where the program was put and may
// hold anything a folder's name can.
std::string loadFailure(const fs::path& place) {
    std::string_view text = dlerror();
    const std::string named = place.string() + ": ";
    if (text.starts_with(named)) {
        text.remove_prefix(named.size());
    }
    return shellQuoted(place.string()) + ": " + std::string(text);
}

std::string notFound(const std::vector<fs::path>& places) {
    if (programFolder()) {
        return "not found";
    }
    return "not in " + places.front().parent_path().string() +
           ", and where the program is cannot be read from /proc/self/exe";
}

} // namespace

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
    const std::vector<fs::path> places = modulePlaces(fileName);
    ProgramModule module{nullptr, notFound(places)};
    for (const fs::path& place : places) {
        std::error_code error;
        if (!fs::exists(place, error)) {
            continue;
        }
        if (const std::optional<std::string> fault = moduleFileFault(place)) {
            module.whyNot = *fault;
            continue;
        }
        module.handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module.handle != nullptr) {
            module.whyNot.clear();
            return module;
        }
        module.whyNot = loadFailure(place);
    }
    return module;
}
