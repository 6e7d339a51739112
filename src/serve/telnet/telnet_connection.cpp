// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/telnet/telnet_connection.h"

#include <array>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

constexpr std::size_t READ_BYTES = 4096;

} // namespace

// A client's negotiation comes as several small writes, and one that waits for each to be
// acknowledged before it sends the next (Nagle's algorithm, on unless it turns it off)
// would wait out this side's delayed acknowledgement, some 40 ms, for each: seen as a tail
// of the time to the first screen. The kernel drops the quick mode on its own, so it is
// asked again after each read.
void TelnetConnection::acknowledgeAtOnce() const {
    const int quick = 1;
    setsockopt(socket_.descriptor(), IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
}

bool TelnetConnection::flush() {
    wire_ += protocol_.takeOutgoing();
    while (!wire_.empty()) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(wire_.data());
        const TransferResult result = socket_.writeSome({bytes, wire_.size()});
        if (result.ended) {
            throw ViewerGone{};
        }
        if (result.bytes == 0) {
            return false;
        }
        wire_.erase(0, result.bytes);
    }
    return true;
}

std::size_t TelnetConnection::sendSome(std::string_view bytes) {
    if (!flush()) {
        return 0;
    }
    const std::string_view piece = bytes.substr(0, PIECE_BYTES);
    protocol_.send(piece);
    static_cast<void>(flush());
    return piece.size();
}

void TelnetConnection::readAvailable(ViewerInput& input) {
    std::array<std::uint8_t, READ_BYTES> buffer{};
    for (;;) {
        const TransferResult result = socket_.readSome(buffer);
        if (result.ended || protocol_.failed()) {
            throw ViewerGone{};
        }
        if (result.bytes == 0) {
            break;
        }
        protocol_.receive(std::span(buffer).first(result.bytes));
        acknowledgeAtOnce();
    }
    if (protocol_.failed()) {
        throw ViewerGone{};
    }
    input.keyBytes += protocol_.takeKeyBytes();
    if (const std::optional<TerminalSize> size = protocol_.takeSize()) {
        input.size = size;
    }
    // Answers to the client's own negotiation go out as they come.
    static_cast<void>(flush());
}

void TelnetConnection::await(std::optional<std::int64_t> untilNs, bool wantWritable,
                             ViewerInput& input) {
    const bool writing = wantWritable || !wire_.empty();
    const Readiness ready = socket_.wait(writing ? Interest::ReadOrWrite : Interest::Read, untilNs);
    if (ready.readable || ready.hungUp) {
        readAvailable(input);
    }
    if (ready.writable) {
        static_cast<void>(flush());
    }
    input.stopRequested = input.stopRequested || loop_.stopping();
}
