// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/endpoint.h"

#include <arpa/inet.h>
#include <charconv>
#include <netinet/in.h>

namespace {

// Turns "[ADDR:]PORT" text into an address and a port, and back. parseEndpoint splits the text by
// its brackets or its last colon, then needs both parsePort and isNumericAddress to accept their
// part. inet_pton takes numeric addresses only, so no host name is ever looked up.
bool isNumericAddress(const std::string& address) {
    in6_addr any{};
    return inet_pton(AF_INET, address.c_str(), &any) == 1 ||
           inet_pton(AF_INET6, address.c_str(), &any) == 1;
}

std::optional<std::uint16_t> parsePort(std::string_view text) {
    unsigned port = 0;
    const char* end = text.data() + text.size();
    // For an unsigned number from_chars takes no sign or leading space and reports overflow; stop
    // short of end means trailing characters, as in "80x".
    const auto [stop, error] = std::from_chars(text.data(), end, port);
    if (text.empty() || error != std::errc() || stop != end || port > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(port);
}

} // namespace

std::optional<Endpoint> parseEndpoint(std::string_view text, std::string_view defaultAddress) {
    std::string address(defaultAddress);
    std::string_view portText = text;
    if (text.starts_with('[')) {
        const std::size_t close = text.find("]:");
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // In "[::1]:2323" the "]:" is at 4, so the address is the 3 characters from 1 and the port
        // starts at 6.
        address = std::string(text.substr(1, close - 1));
        portText = text.substr(close + 2);
        if (address.find(':') == std::string::npos) {
            return std::nullopt; // brackets are for IPv6 alone
        }
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        // The last colon splits, so "::1:2323" leaves "::1", whose colons give it away below.
        // ":2323" leaves an empty address, which is refused and not replaced by the default.
        address = std::string(text.substr(0, colon));
        portText = text.substr(colon + 1);
        if (address.find(':') != std::string::npos) {
            return std::nullopt; // an IPv6 address without its brackets
        }
    }
    const std::optional<std::uint16_t> port = parsePort(portText);
    if (!port || !isNumericAddress(address)) {
        return std::nullopt;
    }
    return Endpoint{address, *port};
}

std::string endpointText(const Endpoint& endpoint) {
    const std::string port = std::to_string(endpoint.port);
    if (endpoint.address.find(':') != std::string::npos) {
        return "[" + endpoint.address + "]:" + port;
    }
    return endpoint.address + ":" + port;
}
