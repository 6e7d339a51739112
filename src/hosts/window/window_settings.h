// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/user_error.h"

// There is no graphical display to open a window on; what() starts "no window".
struct NoWindow : UserError {
    using UserError::UserError;
};

// What the command line chose for the window.
struct WindowSettings {
    bool fullScreen = false; // from the start, as after Alt+Enter
};

// The display went away under the window (its X server ended).
struct DisplayClosed : UserError {
    DisplayClosed() : UserError("the display closed") {}
};
