// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"

// Light grey blanks on black with the cursor on column 1 of row 25: the screen as a PC
// leaves it after a command, for hosts that cannot read what their screen held.
ScreenState blankGreyScreen();
