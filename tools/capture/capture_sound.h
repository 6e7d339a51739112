// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/headless/headless_host.h"

#include <cstdint>
#include <vector>

// The run's sound from its start to endMs as a WAV file (48 kHz mono 16-bit), rendered
// from its speaker changes. Throws std::runtime_error when the run is too long for one.
std::vector<std::uint8_t> runSoundWav(const std::vector<ToneChange>& tones, std::int64_t endMs);
