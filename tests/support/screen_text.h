// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_memory.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

// Helpers for reading and filling screen memory in the tests.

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

// A screen whose every cell holds the character in the attribute.
inline ScreenMemory filledScreen(std::uint8_t character, std::uint8_t attribute) {
    ScreenMemory memory{};
    for (std::size_t offset = 0; offset < SCREEN_BYTES; offset += BYTES_PER_CELL) {
        memory[offset] = character;
        memory[offset + 1] = attribute;
    }
    return memory;
}

inline void putCell(ScreenMemory& memory, int column, int row, std::uint8_t character,
                    std::uint8_t attribute) {
    memory[cellOffset(column, row)] = character;
    memory[cellOffset(column, row) + 1] = attribute;
}

// The text's characters from a column on, each cell keeping its attribute.
inline void putText(ScreenMemory& memory, int column, int row, std::string_view text) {
    for (const char character : text) {
        memory[cellOffset(column++, row)] = static_cast<std::uint8_t>(character);
    }
}

// Whether every cell holds the character in the attribute; the first that does not is
// named.
inline testing::AssertionResult everyCellIs(const ScreenMemory& memory, std::uint8_t character,
                                            std::uint8_t attribute) {
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            if (characterAt(memory, column, row) != character ||
                attributeAt(memory, column, row) != attribute) {
                return testing::AssertionFailure()
                       << "column " << column << " row " << row << " holds "
                       << int(characterAt(memory, column, row)) << "/"
                       << int(attributeAt(memory, column, row));
            }
        }
    }
    return testing::AssertionSuccess();
}
