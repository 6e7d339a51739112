// SPDX-License-Identifier: GPL-2.0-or-later
#include "crunch_encoder.h"

#include "console/attribute.h"
#include "pictures/crunched_code.h"

#include <algorithm>
#include <array>

namespace {

// Packs a picture into a byte stream of colour codes, runs, single characters and row codes,
// between two fixed frames. crunchPicture splits each row into stretches of equal cells and hands
// them to a StreamWriter, which appends to the same byte vector. The writer remembers the last
// attribute, so the colour must be set before the cells it applies to, and that memory carries
// over from row to row.
constexpr std::size_t LONGEST_RUN = CRUNCHED_LONGEST_RUN;
constexpr std::uint8_t BLANK = ' ';

// White lower half blocks, a light grey band, dark grey upper half blocks: a raised band.
constexpr std::array<std::uint8_t, 16> TOP_FRAME{15, 16, 26, 79, 220, 24, 23,  25,
                                                 79, 24, 8,  16, 26,  79, 223, 24};
static_assert(TOP_FRAME.back() == CRUNCHED_NEXT_ROW);
constexpr std::uint8_t FRAME_WHITE = 15;
// The top frame ends in foreground 8 on background 0, so the writer starts from there and artwork
// that opens in this colour needs no colour code.
constexpr std::uint8_t FRAME_LEFT_ATTRIBUTE = 8;

class StreamWriter {
public:
    explicit StreamWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    // Foreground and background have separate codes, so only the half that differs is written:
    // going from attribute 8 to 15 adds the single byte 15.
    void setAttribute(std::uint8_t attribute) {
        if (foregroundOf(attribute) != foregroundOf(attribute_)) {
            bytes_.push_back(static_cast<std::uint8_t>(foregroundOf(attribute)));
        }
        if (backgroundOf(attribute) != backgroundOf(attribute_)) {
            bytes_.push_back(
                static_cast<std::uint8_t>(CRUNCHED_FIRST_BACKGROUND + backgroundOf(attribute)));
        }
        attribute_ = attribute;
    }

    void writeCells(std::uint8_t character, std::size_t count) {
        while (count > 0) {
            const std::size_t cells = std::min(count, LONGEST_RUN);
            count -= cells;
            // The count is stored less one, so a full row of 80 cells has the count byte 79.
            const auto countByte = static_cast<std::uint8_t>(cells - 1);
            // A blank run takes two bytes and any other run three, so they pay from three and four
            // cells on. A character below CRUNCHED_FIRST_CHARACTER goes into a run even for one
            // cell, since on its own it would be read as a code.
            if (character == BLANK && cells >= 3) {
                bytes_.insert(bytes_.end(), {CRUNCHED_BLANK_RUN, countByte});
            } else if (character < CRUNCHED_FIRST_CHARACTER || cells >= 4) {
                bytes_.insert(bytes_.end(), {CRUNCHED_CHARACTER_RUN, countByte, character});
            } else {
                bytes_.insert(bytes_.end(), cells, character);
            }
        }
    }

    void nextRow() { bytes_.push_back(CRUNCHED_NEXT_ROW); }
    std::uint8_t attribute() const { return attribute_; }

private:
    std::vector<std::uint8_t>& bytes_;
    std::uint8_t attribute_ = FRAME_LEFT_ATTRIBUTE;
};

} // namespace

std::vector<std::uint8_t> crunchPicture(const PictureArt& art) {
    std::vector<std::uint8_t> bytes(TOP_FRAME.begin(), TOP_FRAME.end());
    StreamWriter writer(bytes);
    for (const ArtRow& row : art) {
        for (auto cell = row.begin(); cell != row.end();) {
            const auto runEnd =
                std::find_if(cell, row.end(), [&](const ArtCell& other) { return other != *cell; });
            writer.setAttribute(cell->attribute);
            writer.writeCells(cell->character, static_cast<std::size_t>(runEnd - cell));
            cell = runEnd;
        }
        writer.nextRow();
    }
    // The bottom frame repeats the top one, less its black background code when the
    // artwork has left the background black.
    bytes.push_back(FRAME_WHITE);
    // With a black background the copy starts at index 2, after the codes 15 and 16; otherwise at
    // index 1, so that 16 sets black again. White has just been written in both cases.
    const bool blackBackground = backgroundOf(writer.attribute()) == 0;
    bytes.insert(bytes.end(), TOP_FRAME.begin() + (blackBackground ? 2 : 1), TOP_FRAME.end());
    return bytes;
}
