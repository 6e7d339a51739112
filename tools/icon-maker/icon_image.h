// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "render/png_writer.h"
#include "render/screen_image.h"

// The cells from firstColumn, firstRow to lastColumn, lastRow (1-based) of the VGA
// picture of the screen.
RgbImage cellsOf(const RgbImage& screen, int firstColumn, int firstRow, int lastColumn,
                 int lastRow);

// A VGA picture, the whole screen or some of its cells, as a square icon: at the shape it
// had on the 4:3 monitor it was shown on, as large as fits and centred, each icon pixel the
// average of the picture's area under it; transparent around it.
RgbaImage iconOf(const RgbImage& picture, int sizePx);
