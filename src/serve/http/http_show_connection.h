// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/viewer/viewer_connection.h"
#include "serve/http/body_framing.h"
#include "serve/loop/loop_socket.h"

#include <cstdint>
#include <optional>
#include <string_view>

// The show's connection over an HTTP response's body. The client sends no keys: what it
// sends after its request is read and let go, and only its going away reaches the show.
class HttpShowConnection final : public ViewerConnection {
public:
    HttpShowConnection(LoopSocket& socket, EventLoop& loop, bool chunked)
        : socket_(socket), loop_(loop), framing_(chunked) {}

    std::size_t sendSome(std::string_view bytes) override;
    void await(std::optional<std::int64_t> untilNs, bool wantWritable, ViewerInput& input) override;
    // Sends the rest and the body's end before untilNs; false when it could not.
    bool finish(std::int64_t untilNs);

private:
    void flush();      // throws ViewerGone
    void drainReads(); // throws ViewerGone

    LoopSocket& socket_;
    EventLoop& loop_;
    BodyFraming framing_;
};
