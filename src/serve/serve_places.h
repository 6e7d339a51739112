// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <optional>

// The folder the server keeps its state in (the SSH host key) when --state-dir names none:
// the one systemd made for the service ($STATE_DIRECTORY), else root's
// /var/lib/iron-vanguards, else $XDG_STATE_HOME/iron-vanguards, else
// ~/.local/state/iron-vanguards. Nothing when none can be named (no HOME).
std::optional<std::filesystem::path> defaultStateFolder();

// The web page's folder when --site names none: the build's, for the server run from the
// build tree, else the one installed beside the program. Nothing when neither is there.
std::optional<std::filesystem::path> defaultSiteFolder();
