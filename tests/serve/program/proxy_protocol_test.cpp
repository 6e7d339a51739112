// SPDX-License-Identifier: GPL-2.0-or-later
// The built server behind a load balancer: each connection's PROXY header names its viewer.
#include "serve/program/serve_process.h"

#include <array>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto PATIENCE = 10s;

// HAProxy 2.6's send-proxy-v2 header for a client on 127.0.0.1 (as proxy_header_test has
// it), with the client's address then put in: 192.0.2.x.
std::string proxyHeaderFrom(unsigned char lastByte) {
    std::string header("\r\n\r\n\0\r\nQUIT\n\x21\x11\x00\x0c", 16);
    header += std::string("\xc0\x00\x02", 3) + static_cast<char>(lastByte);
    header += std::string("\x7f\x00\x00\x01\xca\xd2\x4a\x39", 8);
    return header;
}

// What HAProxy's health checks send with check-send-proxy: a LOCAL header.
const std::string LOCAL_HEADER("\r\n\r\n\0\r\nQUIT\n\x20\x00\x00\x00", 16);

// A telnet client's window size, unasked, right behind the header.
const std::string WINDOW_100_BY_40("\xff\xfb\x1f\xff\xfa\x1f\x00\x64\x00\x28\xff\xf0", 12);

void send(int socket, const std::string& bytes) {
    ASSERT_EQ(write(socket, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

bool stillShowing(int socket) {
    pollfd readable{socket, POLLIN, 0};
    std::array<char, 65536> bytes{};
    return poll(&readable, 1, 5'000) == 1 && read(socket, bytes.data(), bytes.size()) > 0;
}

bool logHas(ServeProcess& server, const std::string& line) {
    return server.readLogUntil(
        [&](const std::string& log) { return log.find(line) != std::string::npos; }, PATIENCE);
}

struct Arrival {
    const char* what;
    std::string bytes;
    std::string logLine;
    bool shown;
};

// The header's address names the viewer, and the telnet bytes behind it are the show's; a
// LOCAL header keeps the connection's own; without a header the connection is closed.
TEST(ProxyProtocol, TheHeaderNamesTheViewerAndNoHeaderIsClosed) {
    const Arrival arrivals[] = {
        {"a client's header", proxyHeaderFrom(7) + WINDOW_100_BY_40,
         "telnet 192.0.2.7: connected, no terminal type 100x40", true},
        {"a health check's header", LOCAL_HEADER, "telnet 127.0.0.1: connected", true},
        {"no header", WINDOW_100_BY_40 + std::string(8, 'x'),
         "telnet 127.0.0.1: refused, no PROXY header", false},
    };
    ServeProcess server({"--telnet", "127.0.0.1:0", "--proxy-protocol"});
    for (const Arrival& arrival : arrivals) {
        SCOPED_TRACE(arrival.what);
        const int socket = connectTo(server.port("telnet"));
        send(socket, arrival.bytes);
        EXPECT_TRUE(logHas(server, arrival.logLine)) << server.log();
        if (arrival.shown) {
            EXPECT_TRUE(stillShowing(socket));
        } else {
            EXPECT_EQ(readUntilClosed(socket, PATIENCE), "");
        }
        close(socket);
    }
}

// All come from the balancer's one address; the limit counts the addresses it names.
TEST(ProxyProtocol, ThePerAddressLimitCountsTheHeadersAddresses) {
    ServeProcess server({"--telnet", "127.0.0.1:0", "--proxy-protocol", "--per-address", "1"});
    const int first = connectTo(server.port("telnet"));
    send(first, proxyHeaderFrom(7));
    ASSERT_TRUE(logHas(server, "telnet 192.0.2.7: connected"));
    const int second = connectTo(server.port("telnet"));
    send(second, proxyHeaderFrom(8));
    ASSERT_TRUE(logHas(server, "telnet 192.0.2.8: connected"));
    const int again = connectTo(server.port("telnet"));
    send(again, proxyHeaderFrom(7));
    EXPECT_EQ(readUntilClosed(again, PATIENCE),
              "iron-vanguards-serve: too many viewers from your address; try again later\r\n");
    EXPECT_TRUE(logHas(server, "telnet 192.0.2.7: refused, iron-vanguards-serve: too many"));
    EXPECT_TRUE(stillShowing(first));
    EXPECT_TRUE(stillShowing(second));
    close(first);
    close(second);
    close(again);
}

} // namespace
