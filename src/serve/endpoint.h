// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where a listener listens: a numeric IPv4 or IPv6 address and a port (0: one the system
// chooses).
struct Endpoint {
    std::string address; // "127.0.0.1", "::1"; as the command line gave it, without brackets
    std::uint16_t port = 0;
};

// "[ADDR:]PORT", where an IPv6 address is in brackets ("[::1]:2323"); without an address,
// defaultAddress. Nothing when it is not one.
std::optional<Endpoint> parseEndpoint(std::string_view text, std::string_view defaultAddress);

// "127.0.0.1:2323", "[::1]:2323": as the command line takes it back.
std::string endpointText(const Endpoint& endpoint);
