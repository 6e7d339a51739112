// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/user_error.h"

#include <string>
#include <vector>

// A listening socket systemd passed by its socket unit (socket activation).
struct ActivatedListener {
    std::string protocol; // its FileDescriptorName: "telnet", "ssh" or "http"
    int descriptor;       // non-blocking once taken
};

// Listening sockets passed that the server cannot take; what() names which and why.
struct ActivationError : UserError {
    using UserError::UserError;
};

// The sockets systemd passed this process, taken from its environment (which then no longer
// names them); none when it passed none. Throws ActivationError for a socket not a
// listening TCP one or named for no protocol, or a protocol passed twice.
std::vector<ActivatedListener> takeActivatedListeners();
