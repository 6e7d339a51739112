// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/serve_transports.h"

#include "serve/http/http_viewer.h"
#include "serve/telnet/telnet_viewer.h"

#include <memory>

std::vector<Transport>
builtTransports(const ServeSettings& settings,
                [[maybe_unused]] const std::filesystem::path& stateFolder,
                [[maybe_unused]] const std::function<void(const std::string&)>& sayLine) {
    std::vector<Transport> transports;
    transports.push_back({"telnet", serveTelnetViewer, refuseTelnetViewer});
    auto serving = std::make_shared<const HttpServing>(prepareHttpServing(settings));
    transports.push_back({"http",
                          [serving](LoopSocket& socket, ServeContext& context) {
                              serveHttpViewer(socket, context, *serving);
                          },
                          refuseHttpViewer});
    return transports;
}
