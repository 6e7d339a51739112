// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The most samples a WAV file's 32-bit sizes allow at two bytes a sample.
inline constexpr std::int64_t WAV_MAX_SAMPLES = (0xFFFF'FFFFLL - 36) / 2;

// A whole WAV file: 48 kHz mono 16-bit PCM. At most WAV_MAX_SAMPLES samples.
std::vector<std::uint8_t> wavFile(std::span<const std::int16_t> samples);
