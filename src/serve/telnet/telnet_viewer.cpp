// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/telnet/telnet_viewer.h"

#include "hosts/common/monotonic_clock.h"
#include "serve/telnet/telnet_connection.h"
#include "serve/viewer_show.h"

namespace {

// What a client that answers nothing gets: the size of a PC's screen, UTF-8, 16 colours.
constexpr TerminalSize UNTOLD_SIZE{80, 25};
// A refusal's line is given this long to go out.
constexpr std::int64_t REFUSAL_WAIT_NS = NS_PER_S;

// Waits for the client to tell its terminal's type and size, or for the time to pass.
ViewerTerminal negotiate(TelnetConnection& connection, const ServeContext& context) {
    const std::int64_t untilNs = monotonicNs() + context.settings.negotiationWaitMs * NS_PER_MS;
    TerminalSize size = UNTOLD_SIZE;
    static_cast<void>(connection.flush());
    while (!connection.protocol().answered() && monotonicNs() < untilNs &&
           !context.loop.stopping()) {
        ViewerInput input;
        connection.await(untilNs, false, input);
        size = input.size.value_or(size);
    }
    return viewerTerminalFor(connection.protocol().type(), size);
}

} // namespace

void serveTelnetViewer(LoopSocket& socket, ServeContext& context) {
    TelnetConnection connection(socket, context.loop);
    ViewerRecord record{socket.peerAddress(), "telnet", {}};
    try {
        record.terminal = negotiate(connection, context);
    } catch (const ViewerGone&) {
        return;
    }
    context.log.connected(record);
    const ViewerShowResult result =
        playViewerShow(connection, record.terminal, {std::nullopt, context.settings.maxShowMs});
    context.log.ended(record, result);
}

void refuseTelnetViewer(LoopSocket& socket, std::string_view line) {
    std::string rest = std::string(line) + "\r\n";
    const std::int64_t untilNs = monotonicNs() + REFUSAL_WAIT_NS;
    while (!rest.empty() && monotonicNs() < untilNs) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(rest.data());
        const TransferResult result = socket.writeSome({bytes, rest.size()});
        if (result.ended) {
            return;
        }
        rest.erase(0, result.bytes);
        if (!rest.empty()) {
            static_cast<void>(socket.wait(Interest::Write, untilNs));
        }
    }
}
