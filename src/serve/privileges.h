// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/user_error.h"

#include <filesystem>
#include <optional>
#include <string>

// The server cannot give up root as it was asked to; what() says why.
struct PrivilegeError : UserError {
    using UserError::UserError;
};

// The soft limit on open descriptors raised to the hard one: each viewer holds one.
void raiseDescriptorLimit();

// Started as root: becomes the user of that name, its group alone, and checks that root
// cannot be had back; ownedFolder (the state folder the server made) is given to it first.
// Not root: nothing to give up. Throws PrivilegeError.
void dropPrivileges(const std::string& userName,
                    const std::optional<std::filesystem::path>& ownedFolder);
