// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "picture_art.h"

#include <cstdint>
#include <vector>

// The whole crunched stream of a built-in picture: the top frame (rows 1-3), the artwork
// (rows 4-22) and the bottom frame (rows 23-25), each row closed by a row code. Colour
// codes stand only where the colour changes, and runs only where they are shorter than
// the single characters they replace.
std::vector<std::uint8_t> crunchPicture(const PictureArt& art);
