// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound_device.h"

#include "build_info.h"
#include "hosts/speaker/sound_module.h"
#include "program_module.h"
#include "title/game_title.h"

#include <array>
#include <string>

OpenedStream openSoundDevice() {
    const std::string applicationName(GAME_TITLE);
    const std::string iconName(INTRO_PROGRAM);
    std::string cannotLoad;
    for (const char* fileName : std::array{INTRO_PULSE_MODULE, INTRO_ALSA_MODULE}) {
        const ProgramModule module = loadProgramModule(fileName);
        const auto open = reinterpret_cast<OpenSoundStream>(module.entry(OPEN_SOUND_STREAM_SYMBOL));
        if (open == nullptr) {
            if (cannotLoad.empty()) {
                cannotLoad = std::string(fileName) + ": " +
                             (module.handle == nullptr ? module.whyNot : "no entry in it");
            }
            continue;
        }
        if (SoundStream* stream = open(applicationName.c_str(), iconName.c_str())) {
            return {std::unique_ptr<SoundStream>(stream), ""};
        }
    }
    // A module that cannot be loaded is likelier to be why there is no sound than a
    // machine without a device.
    return {nullptr,
            cannotLoad.empty() ? "no audio device" : "cannot load a sound module, " + cannotLoad};
}
