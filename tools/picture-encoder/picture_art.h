// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/user_error.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The artwork of a built-in picture, rows 4 to 22 of the screen, as it is kept for editing:
// a grid of characters and a parallel grid of colours, each colour a letter of the file's
// legend. A row holds the cells the picture writes on it, from column 1 on.
//
// File format (lines starting with '#' are comments outside the two grids):
//   colour LETTER ATTRIBUTE [description]   one legend entry, ATTRIBUTE 0..127
//   characters                             then 19 lines: the characters of rows 4..22
//   colours                                then 19 lines: the colour letters of rows 4..22
// Characters are printable ASCII and the blocks '█' (219), '▄' (220) and '▀' (223). A colour
// line's length is the number of cells written on its row; a shorter character line is
// padded with blanks. The colour '.' repeats the colour of the cell written before it (the
// top frame's dark grey, attribute 8, before the first).

inline constexpr int ART_FIRST_ROW = 4;
inline constexpr int ART_ROW_COUNT = 19;
inline constexpr std::uint8_t ART_COLOUR_BEFORE_FIRST = 8;

struct ArtCell {
    std::uint8_t character;
    std::uint8_t attribute;

    friend bool operator==(const ArtCell&, const ArtCell&) = default;
};

using ArtRow = std::vector<ArtCell>;
using PictureArt = std::array<ArtRow, ART_ROW_COUNT>;

// A fault in an artwork file, with the line it is on.
class ArtError : public UserError {
public:
    ArtError(int line, const std::string& message)
        : UserError("line " + std::to_string(line) + ": " + message) {}
};

PictureArt parsePictureArt(std::string_view text);
// Reads and parses a file; an error names the file.
PictureArt readPictureArt(const std::string& path);
