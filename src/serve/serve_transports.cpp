// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/serve_transports.h"

#include "serve/http/http_viewer.h"
#include "serve/ssh/ssh_viewer.h"
#include "serve/telnet/telnet_viewer.h"

#include <memory>

namespace {

// The host key is read or made before the listeners open and privileges go, and lives as
// long as the transport's functions do.
Transport sshTransport(const std::filesystem::path& stateFolder,
                       const std::function<void(const std::string&)>& sayLine) {
    auto hostKey = std::make_shared<const SshHostKey>(loadOrMakeSshHostKey(stateFolder));
    sayLine("SSH host key " + hostKey->fingerprint());
    return {"ssh",
            [hostKey](LoopSocket& socket, ServeContext& context) {
                serveSshViewer(socket, context, *hostKey);
            },
            refuseSshViewer};
}

} // namespace

// SSH only where it keeps state: the folder is empty when no SSH listener was asked for.
std::vector<Transport> builtTransports(const ServeSettings& settings,
                                       const std::filesystem::path& stateFolder,
                                       const std::function<void(const std::string&)>& sayLine) {
    std::vector<Transport> transports;
    if (!stateFolder.empty()) {
        transports.push_back(sshTransport(stateFolder, sayLine));
    }
    transports.push_back({"telnet", serveTelnetViewer, refuseTelnetViewer});
    auto serving = std::make_shared<const HttpServing>(prepareHttpServing(settings));
    transports.push_back({"http",
                          [serving](LoopSocket& socket, ServeContext& context) {
                              serveHttpViewer(socket, context, *serving);
                          },
                          refuseHttpViewer});
    return transports;
}
