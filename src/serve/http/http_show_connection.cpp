// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/http_show_connection.h"

#include <array>
#include <span>

std::size_t HttpShowConnection::sendSome(std::string_view bytes) {
    flush();
    if (!framing_.take(bytes)) {
        return 0;
    }
    flush();
    return bytes.size();
}

void HttpShowConnection::await(std::optional<std::int64_t> untilNs, bool wantWritable,
                               ViewerInput& input) {
    flush();
    const bool held = !framing_.held().empty();
    const Readiness ready =
        socket_.wait(wantWritable || held ? Interest::ReadOrWrite : Interest::Read, untilNs);
    if (ready.readable || ready.hungUp) {
        drainReads();
    }
    flush();
    input.stopRequested = loop_.stopping();
}

bool HttpShowConnection::finish(std::int64_t untilNs) {
    framing_.takeEnd();
    try {
        for (flush(); !framing_.held().empty(); flush()) {
            if (!socket_.wait(Interest::Write, untilNs).writable) {
                return false; // the time ran out, or the server is stopping
            }
        }
    } catch (const ViewerGone&) {
        return false;
    }
    return true;
}

void HttpShowConnection::flush() {
    while (!framing_.held().empty()) {
        const std::string_view held = framing_.held();
        const TransferResult result = socket_.writeSome(
            std::span(reinterpret_cast<const std::uint8_t*>(held.data()), held.size()));
        if (result.ended) {
            throw ViewerGone{};
        }
        if (result.bytes == 0) {
            return;
        }
        framing_.sent(result.bytes);
    }
}

namespace {

// What is read and let go at one wake at most, so that a client that sends without end
// cannot keep its fiber from yielding to the others.
constexpr int READS_PER_WAKE = 32;

} // namespace

void HttpShowConnection::drainReads() {
    std::array<std::uint8_t, 512> discarded{};
    for (int read = 0; read < READS_PER_WAKE; ++read) {
        const TransferResult result = socket_.readSome(discarded);
        if (result.ended) {
            throw ViewerGone{};
        }
        if (result.bytes == 0) {
            return;
        }
    }
}
