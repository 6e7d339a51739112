// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tune/tune_state.h"

#include <string_view>

class TextConsole;

inline constexpr std::string_view SCROLL_MESSAGE =
    "T.u.M. presents our latest one-disk game, Iron Vanguards from Pelomar Inc. Greets go out "
    "to Cold Marble, Duke Vasnel, Quillon, Marrowgate, Copper Falcon, and believers "
    "everywhere...T.u.M. shall provide...   ";
static_assert(SCROLL_MESSAGE.size() == 207);

// One pass of SCROLL_MESSAGE through columns 2..79 of row 24, a tune tick after every frame.
void scrollMessage(TextConsole& console, TuneState& tune);
