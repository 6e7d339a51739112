// SPDX-License-Identifier: GPL-2.0-or-later
#include "pictures/uncrunch.h"

#include "console/attribute.h"
#include "pictures/crunched_code.h"

#include <algorithm>

// Decodes codes one at a time, carrying an attribute and two offsets between them: writeAt moves
// with each cell, while rowStart moves only on a next-row code. Colour codes change only the
// attribute, so they affect later cells and not those already written.
void uncrunch(std::span<const std::uint8_t> stream, ScreenMemory& screen,
              std::ptrdiff_t startOffset, std::uint16_t lengthBytes) {
    const auto screenBytes = static_cast<std::ptrdiff_t>(SCREEN_BYTES);
    const auto cellBytes = static_cast<std::ptrdiff_t>(BYTES_PER_CELL);
    const auto rowBytes = static_cast<std::ptrdiff_t>(BYTES_PER_ROW);

    // The smaller of the two lengths bounds every read, so a lengthBytes beyond the stream is
    // harmless.
    std::span<const std::uint8_t> left =
        stream.first(std::min<std::size_t>(lengthBytes, stream.size()));
    std::ptrdiff_t rowStart = startOffset;
    std::ptrdiff_t writeAt = startOffset;
    std::uint8_t attribute = 0;

    while (const std::optional<CrunchedCode> code = readCrunchedCode(left)) {
        switch (code->kind) {
        case CrunchedCodeKind::Foreground:
            attribute = makeAttribute(code->value, backgroundOf(attribute), blinkOf(attribute));
            break;
        case CrunchedCodeKind::Background:
            attribute = makeAttribute(foregroundOf(attribute), code->value);
            break;
        case CrunchedCodeKind::NextRow:
            // Steps from the row's start and not from writeAt, so a short or long row does not
            // shift the next one.
            rowStart += rowBytes;
            writeAt = rowStart;
            break;
        case CrunchedCodeKind::Cells: {
            const std::ptrdiff_t endAt = writeAt + code->cellCount * cellBytes;
            // Checked for the whole run before its first write: a run that does not fit is dropped
            // entire, not clipped.
            if (writeAt < 0 || endAt > screenBytes) {
                return;
            }
            for (; writeAt < endAt; writeAt += cellBytes) {
                screen[static_cast<std::size_t>(writeAt)] = code->value;
                screen[static_cast<std::size_t>(writeAt) + 1] = attribute;
            }
            break;
        }
        }
        left = left.subspan(code->sizeBytes);
    }
}
