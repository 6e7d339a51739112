// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_memory.h"

#include <cstdint>
#include <string>

// The characters of one row between two columns, inclusive.
inline std::string rowText(const ScreenMemory& memory, int row, int firstColumn = 1,
                           int lastColumn = SCREEN_COLUMNS) {
    std::string text;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        text += static_cast<char>(memory[cellOffset(column, row)]);
    }
    return text;
}

inline std::uint8_t characterAt(const ScreenMemory& memory, int column, int row) {
    return memory[cellOffset(column, row)];
}

inline std::uint8_t attributeAt(const ScreenMemory& memory, int column, int row) {
    return memory[cellOffset(column, row) + 1];
}

inline void fillScreen(ScreenMemory& memory, std::uint8_t character, std::uint8_t attribute) {
    for (std::size_t offset = 0; offset < SCREEN_BYTES; offset += BYTES_PER_CELL) {
        memory[offset] = character;
        memory[offset + 1] = attribute;
    }
}
