// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/speaker/sound_stream.h"

#include <memory>
#include <string>

// A stream to one of ALSA's outputs, pcmName as ALSA names them ("default" is the user's
// output, which a desktop's sound server takes over); nothing when it cannot be opened.
// What ALSA and its plugins would print on standard error is kept quiet: it would land in
// the middle of a front end's screen. The stream's waits end once abandonFd
// (SoundStreamOpener's) is readable; the opening, which ALSA's plugins do within the
// library, does not.
std::unique_ptr<SoundStream> openAlsaStream(const std::string& pcmName, int abandonFd);
