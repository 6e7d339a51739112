// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tune/tune_state.h"

class TextConsole;

// One frame's tick: plays the tune step the state names, advances the state, and ends the
// program (silence, curtain wipe, exit code 0) when a key is waiting.
void tuneTick(TextConsole& console, TuneState& tune);
