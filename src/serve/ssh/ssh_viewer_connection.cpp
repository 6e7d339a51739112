// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/ssh/ssh_viewer_connection.h"

#include "hosts/common/monotonic_clock.h"

std::size_t SshViewerConnection::sendSome(std::string_view bytes) {
    if (link_.ended())
        throw ViewerGone{};
    return link_.write(bytes);
}

bool SshViewerConnection::takeInput(ViewerInput& input) {
    SshChannelRequests& requests = link_.requests();
    bool came = false;
    if (!requests.keyBytes.empty()) {
        input.keyBytes += requests.keyBytes;
        requests.keyBytes.clear();
        came = true;
    }
    if (requests.sizeChanged) {
        input.size = requests.size;
        requests.sizeChanged = false;
        came = true;
    }
    if (loop_.stopping()) {
        input.stopRequested = true;
        came = true;
    }
    return came;
}

void SshViewerConnection::await(std::optional<std::int64_t> untilNs, bool wantWritable,
                                ViewerInput& input) {
    for (;;) {
        if (loop_.stopping()) {
            // No wait waits now: what the show has written goes as the socket takes it,
            // on each of the show's calls until its end is out.
            link_.waitAndHandle(untilNs);
        }
        if (takeInput(input))
            return;
        if (link_.ended())
            throw ViewerGone{};
        if (wantWritable && link_.writableBytes() > 0)
            return;
        if (untilNs && monotonicNs() >= *untilNs)
            return;
        // Returns for a window adjust too: the channel then takes bytes again.
        link_.waitAndHandle(untilNs);
    }
}
