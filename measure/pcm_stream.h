// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// The speaker's sound as a device plays it: 16-bit samples at the stream's rate.

// The samples of a headerless file of 16-bit samples in the machine's byte order, as SDL's
// disk audio driver writes it; empty when it cannot be read.
std::vector<std::int16_t> readPcm16File(const std::filesystem::path& path);

// The samples where the stream reaches half the square wave's level after at least a
// millisecond below it (the stream counts as silent before its first sample).
std::vector<std::int64_t> soundOnsets(std::span<const std::int16_t> stream);
