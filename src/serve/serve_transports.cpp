// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/serve_transports.h"

// Each transport's line goes here as it is built.
std::vector<Transport>
builtTransports([[maybe_unused]] const std::filesystem::path& stateFolder,
                [[maybe_unused]] const std::function<void(const std::string&)>& sayLine) {
    std::vector<Transport> transports;
    return transports;
}
