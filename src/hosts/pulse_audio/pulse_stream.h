// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/speaker/sound_stream.h"

#include <memory>
#include <string>

// How the program shows among a sound server's clients (in a volume control's list).
struct PulseClient {
    std::string applicationName;
    std::string iconName;
};

// A stream to the PulseAudio server libpulse finds (PULSE_SERVER, the user's own, or one
// that speaks its protocol, as PipeWire's does); nothing when none answers. No server is
// started for it. A server that takes the connection but does not answer (stopped, or
// stuck) holds the opening until it does, or until abandonFd (SoundStreamOpener's) is
// readable.
//
// The stream runs a main loop of its own on the thread that writes to it, so it starts no
// thread: that thread is woken when the server asks for the next block, and once more
// when the server gives back the shared memory of a block it has played.
std::unique_ptr<SoundStream> openPulseStream(const PulseClient& client, int abandonFd);
