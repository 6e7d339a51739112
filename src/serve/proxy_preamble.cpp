// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/proxy_preamble.h"

#include "serve/proxy/proxy_header.h"

#include <array>
#include <cerrno>
#include <span>
#include <unistd.h>

namespace {

// Fills into from the descriptor, waiting on the loop, by untilNs; false when the peer
// closed, failed or was too slow first.
bool readExactly(EventLoop& loop, int descriptor, std::span<std::uint8_t> into,
                 std::int64_t untilNs) {
    std::size_t filled = 0;
    while (filled < into.size()) {
        // Asks for no more than is missing, so bytes after the header stay in the descriptor for
        // whoever reads next. An empty into, from a header with no rest, skips the loop and
        // succeeds without a read.
        const ssize_t count = read(descriptor, into.data() + filled, into.size() - filled);
        if (count > 0) {
            filled += static_cast<std::size_t>(count);
            continue;
        }
        const bool wouldBlock =
            count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        // The time limit counts only when there is nothing to read; bytes already there are taken
        // even after untilNs. A read of 0, the peer's close, fails here without waiting.
        if (!wouldBlock || loop.stopping() ||
            !loop.waitDescriptor(descriptor, Interest::Read, untilNs).readable) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> readProxyPreamble(EventLoop& loop, int descriptor,
                                             const std::string& ownAddress, std::int64_t untilNs) {
    std::array<std::uint8_t, PROXY_FIXED_BYTES> fixedBytes{};
    if (!readExactly(loop, descriptor, fixedBytes, untilNs)) {
        return std::nullopt;
    }
    const std::optional<ProxyFixedPart> fixed = readProxyFixedPart(fixedBytes);
    if (!fixed) {
        return std::nullopt;
    }
    std::array<std::uint8_t, PROXY_MAX_REST_BYTES> restBytes{};
    // Cannot run past the buffer, since readProxyFixedPart() refuses a length above
    // PROXY_MAX_REST_BYTES.
    const std::span<std::uint8_t> rest = std::span(restBytes).first(fixed->restBytes);
    if (!readExactly(loop, descriptor, rest, untilNs)) {
        return std::nullopt;
    }
    std::optional<std::string> client = readProxyClientAddress(*fixed, rest);
    // An empty address is a valid header that names no client; a missing one goes back as it is,
    // for a header too short.
    if (client && client->empty()) {
        return ownAddress;
    }
    return client;
}
