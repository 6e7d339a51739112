// SPDX-License-Identifier: GPL-2.0-or-later
#include "pictures/crunched_code.h"

namespace {

// Decodes one code from the front of a byte span, reporting its kind, value, cell count and the
// bytes to skip; it keeps no state between calls.
constexpr std::uint8_t BLANK = ' ';

} // namespace

std::optional<CrunchedCode> readCrunchedCode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    const std::uint8_t first = bytes[0];
    // The tests run in ascending order, so each relies on the earlier ones having returned.
    if (first < CRUNCHED_FIRST_BACKGROUND) {
        return CrunchedCode{CrunchedCodeKind::Foreground, first, 0, 1};
    }
    if (first < CRUNCHED_NEXT_ROW) {
        return CrunchedCode{CrunchedCodeKind::Background,
                            static_cast<std::uint8_t>(first - CRUNCHED_FIRST_BACKGROUND), 0, 1};
    }
    if (first == CRUNCHED_NEXT_ROW) {
        return CrunchedCode{CrunchedCodeKind::NextRow, 0, 0, 1};
    }
    if (first == CRUNCHED_BLANK_RUN) {
        if (bytes.size() < 2) {
            return std::nullopt;
        }
        // Stored lengths are one less than the run, so 0 means 1 cell and 255 means 256; the sum
        // is an int and does not wrap.
        return CrunchedCode{CrunchedCodeKind::Cells, BLANK, bytes[1] + 1, 2};
    }
    if (first == CRUNCHED_CHARACTER_RUN) {
        if (bytes.size() < 3) {
            return std::nullopt;
        }
        return CrunchedCode{CrunchedCodeKind::Cells, bytes[2], bytes[1] + 1, 3};
    }
    return CrunchedCode{CrunchedCodeKind::Cells, first, 1, 1};
}
