// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/proxy/proxy_header.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <sys/socket.h>

namespace {

// Decodes a PROXY version 2 header from bytes already read, doing no input of its own.
// readProxyFixedPart() checks the first 16 bytes and gives the length and address family of the
// rest, which readProxyClientAddress() then needs to turn the source address into text. Nothing
// means a bad header, while an empty address means a good one that names no client.
constexpr std::array<std::uint8_t, 12> SIGNATURE = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                    0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
// Kept in the upper half of the byte, where the header has it, so it is compared without a shift:
// 0x21 is version 2 with the PROXY command.
constexpr std::uint8_t VERSION_2 = 0x20;
constexpr std::uint8_t COMMAND_LOCAL = 0x0;
constexpr std::uint8_t COMMAND_PROXY = 0x1;
constexpr std::uint8_t TCP_OVER_IPV4 = 0x11;
constexpr std::uint8_t TCP_OVER_IPV6 = 0x21;
// Source and destination address, then source and destination port.
constexpr std::size_t IPV4_ADDRESSES_BYTES = 4 + 4 + 2 + 2;
constexpr std::size_t IPV6_ADDRESSES_BYTES = 16 + 16 + 2 + 2;

} // namespace

std::optional<ProxyFixedPart> readProxyFixedPart(std::span<const std::uint8_t> fixedBytes) {
    // The size is checked first, as the comparison and the indexes up to 15 rely on it.
    if (fixedBytes.size() != PROXY_FIXED_BYTES ||
        !std::equal(SIGNATURE.begin(), SIGNATURE.end(), fixedBytes.begin())) {
        return std::nullopt;
    }
    const std::uint8_t versionAndCommand = fixedBytes[12];
    const std::uint8_t familyAndTransport = fixedBytes[13];
    ProxyFixedPart fixed;
    // The length is big-endian: bytes 0x01 0x02 give 256 + 2 = 258.
    fixed.restBytes = static_cast<std::size_t>(fixedBytes[14]) << 8U | fixedBytes[15];
    if ((versionAndCommand & 0xF0U) != VERSION_2 || fixed.restBytes > PROXY_MAX_REST_BYTES) {
        return std::nullopt;
    }
    const auto command = static_cast<std::uint8_t>(versionAndCommand & 0x0FU);
    if (command == COMMAND_PROXY && familyAndTransport == TCP_OVER_IPV4) {
        fixed.addressFamily = AF_INET;
    } else if (command == COMMAND_PROXY && familyAndTransport == TCP_OVER_IPV6) {
        fixed.addressFamily = AF_INET6;
    } else if (command != COMMAND_PROXY && command != COMMAND_LOCAL) {
        // An unknown command is refused, but PROXY with another family passes with addressFamily
        // still 0.
        return std::nullopt;
    }
    return fixed;
}

std::optional<std::string> readProxyClientAddress(const ProxyFixedPart& fixed,
                                                  std::span<const std::uint8_t> rest) {
    if (fixed.addressFamily == 0) {
        return std::string();
    }
    const bool ipv4 = fixed.addressFamily == AF_INET;
    // Only a lower bound: 12 bytes for IPv4, 36 for IPv6. Whatever follows the addresses is
    // ignored.
    if (rest.size() < (ipv4 ? IPV4_ADDRESSES_BYTES : IPV6_ADDRESSES_BYTES)) {
        return std::nullopt;
    }
    std::array<char, INET6_ADDRSTRLEN> text{};
    // The source address comes first in the rest, in network order as inet_ntop takes it.
    if (inet_ntop(fixed.addressFamily, rest.data(), text.data(), text.size()) == nullptr) {
        return std::nullopt;
    }
    return std::string(text.data());
}
