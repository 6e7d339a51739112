// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/ssh/ssh_viewer.h"

#include "hosts/common/monotonic_clock.h"
#include "serve/ssh/ssh_link.h"
#include "serve/ssh/ssh_viewer_connection.h"

#include <cstdint>
#include <span>
#include <string>

namespace {

// Takes one SSH viewer through set-up, show and close, or turns one away. serveSshViewer sets up
// the link first, since only then is it known whether the client asked for a terminal; without one
// it sends a single line, otherwise it logs, plays and logs again. refuseSshViewer needs no link
// and writes to the bare socket.
constexpr std::string_view noTerminalLine =
    "iron-vanguards-serve: this is a show for a terminal: connect with ssh -t\r\n";
// How long the channel's end and a refusal's line may take to reach a viewer that reads.
constexpr std::int64_t goodbyeMs = 2000;

// Gives an absolute deadline, so repeated waits share one allowance: 2000 ms becomes the clock's
// now plus 2,000,000,000 ns.
std::int64_t nsFromNow(std::int64_t ms) {
    return monotonicNs() + ms * NS_PER_MS;
}

void sendNoTerminalLine(SshLink& link) {
    const std::int64_t untilNs = nsFromNow(goodbyeMs);
    std::string_view left = noTerminalLine;
    while (!left.empty() && !link.ended() && monotonicNs() < untilNs) {
        // A write may take only part of the line; the rest stays in left for the next turn.
        left.remove_prefix(link.write(std::span(left.data(), left.size())));
        if (!left.empty())
            link.waitAndHandle(untilNs);
    }
    link.finish(1, untilNs);
}

} // namespace

void serveSshViewer(LoopSocket& socket, ServeContext& context, const SshHostKey& hostKey) {
    SshLink link(context.loop, socket.descriptor(), hostKey);
    if (!link.setUp(nsFromNow(context.settings.handshakeTimeoutMs))) {
        // The deadline is already now, so a failed set-up gets no further time.
        link.finish(1, monotonicNs());
        return;
    }
    const SshChannelRequests& requests = link.requests();
    if (!requests.terminalType) {
        sendNoTerminalLine(link);
        return;
    }
    ViewerRecord record{socket.peerAddress(), "ssh",
                        viewerTerminalFor(*requests.terminalType, requests.size)};
    context.log.connected(record);
    SshViewerConnection connection(context.loop, link);
    ViewerShowOptions options;
    options.endAtMs = context.settings.maxShowMs;
    const ViewerShowResult result = playViewerShow(connection, record.terminal, options);
    // playViewerShow turns ViewerGone during the show into a result, so a viewer who drops out
    // gets this line too.
    context.log.ended(record, result);
    link.finish(0, nsFromNow(goodbyeMs));
}

void refuseSshViewer(LoopSocket& socket, std::string_view line) {
    const std::string text = std::string(line) + "\r\n";
    std::string_view left = text;
    const std::int64_t untilNs = nsFromNow(goodbyeMs);
    while (!left.empty()) {
        const TransferResult sent = socket.writeSome(
            std::span(reinterpret_cast<const std::uint8_t*>(left.data()), left.size()));
        if (sent.ended)
            return;
        left.remove_prefix(sent.bytes);
        // Also reached after a write of zero bytes, so a full socket is waited for and not spun
        // on.
        if (!left.empty() && !socket.wait(Interest::Write, untilNs).writable)
            return;
    }
}
