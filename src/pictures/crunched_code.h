// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// One code of a crunched picture stream. Its first byte says what it is:
//   0..15   the foreground becomes the byte
//   16..23  the background becomes the byte - 16, blink cleared
//   24      the next row, counted from where the picture's first row began
//   25, n   n + 1 blanks
//   26, n, ch  n + 1 copies of ch
//   27..255 that character once
enum class CrunchedCodeKind { Foreground, Background, NextRow, Cells };

struct CrunchedCode {
    CrunchedCodeKind kind;
    std::uint8_t value; // the colour for a colour code, the character for Cells
    int cellCount;      // cells written: 1..256 for Cells, else 0
    std::size_t sizeBytes;
};

inline constexpr std::uint8_t CRUNCHED_FIRST_BACKGROUND = 16;
inline constexpr std::uint8_t CRUNCHED_NEXT_ROW = 24;
inline constexpr std::uint8_t CRUNCHED_BLANK_RUN = 25;
inline constexpr std::uint8_t CRUNCHED_CHARACTER_RUN = 26;
inline constexpr std::uint8_t CRUNCHED_FIRST_CHARACTER = 27;
inline constexpr int CRUNCHED_LONGEST_RUN = 256;

// The code at the start of bytes, or nothing when bytes is empty or ends inside the code.
std::optional<CrunchedCode> readCrunchedCode(std::span<const std::uint8_t> bytes);
