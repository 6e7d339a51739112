// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/serve_context.h"
#include "serve/transport.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The transports this build has, ready to serve: what each needs read or made first (the
// SSH host key, in stateFolder; the web page the settings name) is, and what it says at
// start goes to sayLine.
std::vector<Transport> builtTransports(const ServeSettings& settings,
                                       const std::filesystem::path& stateFolder,
                                       const std::function<void(const std::string&)>& sayLine);
