// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/speaker/sound_stream.h"

// Each way to a sound device is a module of its own, which the program loads when it opens
// its sound: libpulse brings X11's libraries with it, which a program that runs in a
// terminal must not need to start, and a run pays only for the library it plays through.
//
// A module's one entry: a stream to its device (nullptr when there is none), which the
// caller owns; applicationName and iconName say how the program shows among a sound
// server's clients, and abandonFd is the speaker's (see SoundStreamOpener).
extern "C" [[gnu::visibility("default")]] SoundStream*
introOpenSoundStream(const char* applicationName, const char* iconName, int abandonFd);
using OpenSoundStream = decltype(&introOpenSoundStream);
inline constexpr const char* OPEN_SOUND_STREAM_SYMBOL = "introOpenSoundStream";
