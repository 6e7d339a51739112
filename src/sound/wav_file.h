// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The most samples a WAV file's 32-bit sizes allow at two bytes a sample.
inline constexpr std::int64_t WAV_MAX_SAMPLES = (0xFFFF'FFFFLL - 36) / 2;
inline constexpr std::size_t WAV_HEADER_BYTES = 44;

// A WAV file is this header, then the samples as wavSampleBytes gives them: 48 kHz mono
// 16-bit PCM. At most WAV_MAX_SAMPLES samples. Written in pieces, a file can be streamed
// and given its header, which holds the sizes, last.
std::array<std::uint8_t, WAV_HEADER_BYTES> wavHeader(std::int64_t sampleCount);
// The samples as the file holds them, little-endian, appended to bytes.
void appendWavSamples(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& bytes);
