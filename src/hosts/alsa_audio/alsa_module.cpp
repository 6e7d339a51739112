// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/alsa_audio/alsa_stream.h"
#include "hosts/speaker/sound_module.h"

// Hands the caller a raw pointer released from its smart pointer, so ownership passes to the
// caller.
extern "C" SoundStream* introOpenSoundStream(const char* /*applicationName*/,
                                             const char* /*iconName*/, int abandonFd) {
    return openAlsaStream("default", abandonFd).release();
}
