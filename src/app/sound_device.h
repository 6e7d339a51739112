// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/speaker/sound_stream.h"

// The live speaker's opener: its device from the program's sound modules (see
// hosts/speaker/sound_module.h) in turn, the PulseAudio server libpulse finds, then ALSA's
// default output. The modules are loaded the first time, on the speaker's thread, and
// kept for the speaker's later tries. A module that cannot be loaded (its library is not
// installed) is passed over; when no device opens, the reason is what the loader said of
// the first that could not be loaded, if any.
SoundStreamOpener soundDeviceOpener();
