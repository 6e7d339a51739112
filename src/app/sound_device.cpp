// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound_device.h"

#include "build_info.h"
#include "hosts/speaker/abandon_flag.h"
#include "hosts/speaker/sound_module.h"
#include "program_module.h"
#include "title/game_title.h"

#include <array>
#include <string>
#include <vector>

namespace {

// Tries the sound modules in a fixed order and hands back the first stream that one of them opens.
// Each module is reduced to its entry point, or to the reason it has none. The opener keeps that
// list between calls, so a failed load is not tried again, while opening a device is tried afresh
// each time.
struct SoundModule {
    const char* fileName;
    OpenSoundStream open; // nullptr when it cannot be loaded
    std::string whyNot;
};

std::vector<SoundModule> loadSoundModules() {
    std::vector<SoundModule> modules;
    for (const char* fileName : std::array{INTRO_PULSE_MODULE, INTRO_ALSA_MODULE}) {
        const ProgramModule module = loadProgramModule(fileName);
        // The ProgramModule goes away at the end of each round, but nothing closes its handle, so
        // the entry stays callable.
        const auto open = reinterpret_cast<OpenSoundStream>(module.entry(OPEN_SOUND_STREAM_SYMBOL));
        // The text is set even when the entry was found; it is read only where open is nullptr.
        modules.push_back(
            {fileName, open, module.handle == nullptr ? module.whyNot : "no entry in it"});
    }
    return modules;
}

OpenedStream openSoundDevice(const std::vector<SoundModule>& modules, int abandonFd) {
    const std::string applicationName(GAME_TITLE);
    const std::string iconName(INTRO_PROGRAM);
    std::string cannotLoad;
    for (const SoundModule& module : modules) {
        // Asked again before each module, since the previous one may have taken a while to fail.
        if (abandonRaised(abandonFd)) {
            break;
        }
        if (module.open == nullptr) {
            if (cannotLoad.empty()) {
                cannotLoad = std::string(module.fileName) + ": " + module.whyNot;
            }
        } else if (SoundStream* stream =
                       module.open(applicationName.c_str(), iconName.c_str(), abandonFd)) {
            return {std::unique_ptr<SoundStream>(stream), ""};
        }
    }
    // A module that cannot be loaded is likelier to be why there is no sound than a
    // machine without a device.
    return {nullptr,
            cannotLoad.empty() ? "no audio device" : "cannot load a sound module, " + cannotLoad};
}

} // namespace

SoundStreamOpener soundDeviceOpener() {
    return [modules = std::vector<SoundModule>()](int abandonFd) mutable {
        if (modules.empty()) {
            modules = loadSoundModules();
        }
        return openSoundDevice(modules, abandonFd);
    };
}
