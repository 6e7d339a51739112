// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/proxy/proxy_header.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Checks the two steps of reading a proxy header: the fixed part from a connection's first bytes,
// then the client's address from the rest, whose length the fixed part gives. The bytes are
// written as hex and converted two digits at a time, so "0d0a" becomes 0x0d and 0x0a, and an odd
// last digit would be left out. A table of headers runs through both steps, and two further tests
// cover the limit on the rest's length and the bytes that follow the header.
std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
    }
    return bytes;
}

// An empty client differs from none: the header is accepted but names no address. The name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct HeaderCase {
    const char* name;
    std::string_view hex;              // what came first on the connection
    std::optional<std::string> client; // nothing: refused
};

// The first three are what HAProxy 2.6 sent, with send-proxy-v2, for a client on 127.0.0.1
// and on ::1 that then wrote "hello", and for a health check with check-send-proxy.
const HeaderCase CASES[] = {
    {"HaproxyIpv4", "0d0a0d0a000d0a515549540a2111000c7f0000017f000001cad24a3968656c6c6f",
     "127.0.0.1"},
    {"HaproxyIpv6",
     "0d0a0d0a000d0a515549540a21210024000000000000000000000000000000010000000000000000000000000"
     "0000001a7f44a3968656c6c6f",
     "::1"},
    {"HaproxyHealthCheck", "0d0a0d0a000d0a515549540a20000000", ""},
    {"UnixFamilyKeepsTheConnectionsOwn", "0d0a0d0a000d0a515549540a2131000000", ""},
    {"AnHttpRequest", "474554202f20485454502f312e310d0a486f73743a2078", std::nullopt},
    {"VersionOneText", "50524f585920544350342031302e302e302e3120", std::nullopt},
    {"VersionThree", "0d0a0d0a000d0a515549540a3111000c7f0000017f000001cad24a39", std::nullopt},
    {"UnknownCommand", "0d0a0d0a000d0a515549540a2211000c7f0000017f000001cad24a39", std::nullopt},
    {"RestTooShortForIpv4", "0d0a0d0a000d0a515549540a211100087f0000017f000001", std::nullopt},
    {"RestTooShortForIpv6", "0d0a0d0a000d0a515549540a2121000c7f0000017f000001cad24a39",
     std::nullopt},
};

class ProxyHeaders : public testing::TestWithParam<HeaderCase> {};

} // namespace

TEST_P(ProxyHeaders, NameTheClientOrAreRefused) {
    const std::vector<std::uint8_t> received = fromHex(GetParam().hex);
    // first() and the subtraction below both need at least this many bytes.
    ASSERT_GE(received.size(), PROXY_FIXED_BYTES);
    const std::span<const std::uint8_t> bytes(received);
    const std::optional<ProxyFixedPart> fixed = readProxyFixedPart(bytes.first(PROXY_FIXED_BYTES));
    std::optional<std::string> client;
    if (fixed) {
        const std::size_t available = received.size() - PROXY_FIXED_BYTES;
        // The rest is cut to what arrived, so that subspan stays inside the buffer. In HaproxyIpv4
        // the length is 0x000c, 12 bytes, and 17 arrived: the last five, "hello", are not handed
        // over.
        client = readProxyClientAddress(
            *fixed, bytes.subspan(PROXY_FIXED_BYTES, std::min(fixed->restBytes, available)));
        // A rest that has not fully arrived counts as refused, whatever was read from the part
        // that did.
        if (fixed->restBytes > available) {
            client = std::nullopt;
        }
    }
    EXPECT_EQ(client, GetParam().client);
}

TEST(ProxyHeader, ARestLongerThanABalancerSendsIsRefusedBeforeItIsRead) {
    // The last two bytes are the rest's length, high byte first: 0x0400 is 1024, which is still
    // accepted.
    std::vector<std::uint8_t> fixed = fromHex("0d0a0d0a000d0a515549540a21110400");
    EXPECT_TRUE(readProxyFixedPart(fixed));
    fixed[15] = 0x01; // 1025 bytes to follow
    EXPECT_FALSE(readProxyFixedPart(fixed));
}

TEST(ProxyHeader, TheRestsLengthLeavesWhatFollowsUnread) {
    const std::vector<std::uint8_t> received =
        fromHex("0d0a0d0a000d0a515549540a2111000c7f0000017f000001cad24a3968656c6c6f");
    const std::optional<ProxyFixedPart> fixed =
        readProxyFixedPart(std::span(received).first(PROXY_FIXED_BYTES));
    ASSERT_TRUE(fixed);
    // The header ends after 16 fixed bytes and 12 more, so this copy starts at byte 28 of 33.
    const std::string after(
        received.begin() + static_cast<long>(PROXY_FIXED_BYTES + fixed->restBytes), received.end());
    EXPECT_EQ(after, "hello");
}

INSTANTIATE_TEST_SUITE_P(Received, ProxyHeaders, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<HeaderCase>& param) {
                             return std::string(param.param.name);
                         });
