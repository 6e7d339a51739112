// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/window/window_layout.h"

// Where the 720 x 400 picture goes in the page's area, in device pixels: at 4:3 and
// centred, as in the window, but at a whole number of device rows for each of the image's
// rows where that still fills most of the area, so that every scan line is as thick as
// the next. The columns cannot all be alike: 4:3 stretches 720 columns to 1.35 times the
// rows' scale.
PixelRect fitWholeRows(int areaWidthPx, int areaHeightPx);
