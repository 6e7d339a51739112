// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The PROXY protocol's version 2 header, which a load balancer (HAProxy's send-proxy-v2)
// puts in front of every connection it passes on, naming the client it came from.
//
// It is read in two steps so that nothing after it is read with it: first the fixed part,
// then the length that part gives.
inline constexpr std::size_t PROXY_FIXED_BYTES = 16;
// HAProxy sends the addresses and a few short TLVs; far more than that is no balancer's.
inline constexpr std::size_t PROXY_MAX_REST_BYTES = 1024;

struct ProxyFixedPart {
    std::size_t restBytes = 0; // what follows the fixed part
    // Where the rest holds an address of TCP over IPv4 or IPv6 (a PROXY command); 0 where
    // the connection's own address stands (a LOCAL command, which the balancer's health
    // checks send, or a family the server has no use for).
    int addressFamily = 0; // AF_INET, AF_INET6 or 0
};

// Checks the fixed part: the signature, version 2, a PROXY or LOCAL command and a length
// within PROXY_MAX_REST_BYTES. Nothing when it is no such header.
std::optional<ProxyFixedPart> readProxyFixedPart(std::span<const std::uint8_t> fixedBytes);

// The client's address ("192.0.2.7", "2001:db8::1") from the rest; an empty string where
// the fixed part names no address family. Nothing when the rest is too short for it.
std::optional<std::string> readProxyClientAddress(const ProxyFixedPart& fixed,
                                                  std::span<const std::uint8_t> rest);
