// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/pulse_audio/pulse_stream.h"
#include "hosts/speaker/sound_module.h"

// Exposes the PulseAudio opener with C linkage; the caller owns the returned pointer, null when
// opening failed.
extern "C" SoundStream* introOpenSoundStream(const char* applicationName, const char* iconName,
                                             int abandonFd) {
    return openPulseStream({applicationName, iconName}, abandonFd).release();
}
