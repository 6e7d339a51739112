// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "render/png_writer.h"
#include "render/screen_image.h"

// The VGA picture as a square icon: the screen at the 4:3 of the monitor it was shown on,
// as wide as the icon and centred in its height, each icon pixel the average of the
// picture's area under it; transparent above and below.
RgbaImage iconOf(const RgbImage& screen, int sizePx);
