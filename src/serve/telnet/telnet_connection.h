// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/viewer/viewer_connection.h"
#include "serve/loop/loop_socket.h"
#include "serve/telnet/telnet_protocol.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A viewer's connection over telnet: the show's bytes go out through the protocol, and
// only key bytes and sizes come back to it.
class TelnetConnection final : public ViewerConnection {
public:
    // The show's bytes taken at once, at most: what the protocol made of them waits here
    // until the socket takes it, so that no more than this and one update are held.
    static constexpr std::size_t PIECE_BYTES = 4096;

    TelnetConnection(LoopSocket& socket, EventLoop& loop) : socket_(socket), loop_(loop) {}

    std::size_t sendSome(std::string_view bytes) override;
    void await(std::optional<std::int64_t> untilNs, bool wantWritable, ViewerInput& input) override;

    TelnetProtocol& protocol() { return protocol_; }
    // Reads what has come and writes what waits; false when the socket takes no more now.
    // Throws ViewerGone.
    bool flush();
    void readAvailable(ViewerInput& input);

private:
    void acknowledgeAtOnce() const;

    LoopSocket& socket_;
    EventLoop& loop_;
    TelnetProtocol protocol_;
    std::string wire_; // the protocol's bytes the socket has not yet taken
};
