// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

class TextConsole;

// Eight stages of two 5 ms tones; the second pitch is left sounding.
void trillHeld(TextConsole& console, std::int16_t firstHz, std::int16_t secondHz);
// Six stages, then 20 ms of silence.
void trillRest(TextConsole& console, std::int16_t firstHz, std::int16_t secondHz);
