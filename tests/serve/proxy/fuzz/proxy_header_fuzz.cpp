// SPDX-License-Identifier: GPL-2.0-or-later
// The header as a connection's first bytes, read as the server reads it: the fixed part,
// then no more of the rest than it says and than arrived.
#include "serve/proxy/proxy_header.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < PROXY_FIXED_BYTES) {
        return 0;
    }
    const std::span<const std::uint8_t> received(data, size);
    const auto fixed = readProxyFixedPart(received.first(PROXY_FIXED_BYTES));
    if (fixed) {
        const std::size_t restBytes = std::min(fixed->restBytes, size - PROXY_FIXED_BYTES);
        static_cast<void>(
            readProxyClientAddress(*fixed, received.subspan(PROXY_FIXED_BYTES, restBytes)));
    }
    return 0;
}
