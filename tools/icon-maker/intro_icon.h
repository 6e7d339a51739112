// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "render/png_writer.h"

// The intro's icon at sizePx x sizePx, drawn by the screen renderer from the main show as
// the headless host runs it: from 48 pixels up the whole screen with picture two, below
// that a detail that still reads, the T of the maker's letters on picture one.
RgbaImage introIcon(int sizePx);
