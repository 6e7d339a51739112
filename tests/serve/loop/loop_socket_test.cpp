// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/monotonic_clock.h"
#include "serve/loop/event_loop.h"
#include "serve/loop/loop_socket.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A connected pair over TCP on the loopback, where a reset is what a reset is.
std::array<int, 2> tcpPair() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);
    const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    return {server, client};
}

void resetAndClose(int descriptor) {
    const linger abort{1, 0};
    setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(descriptor);
}

void justClose(int descriptor) {
    close(descriptor);
}

struct PeerEnd {
    const char* name;
    void (*end)(int descriptor);
};

constexpr std::array PEER_ENDS{PeerEnd{"reset", resetAndClose}, PeerEnd{"close", justClose}};

// The peer goes while the server's fiber waits to read: the wait ends and the read says
// the connection has ended; a write after it fails as ended too, and SIGPIPE (whose default
// would end this test's process) never comes.
TEST(LoopSocket, APeerThatGoesEndsAWaitingRead) {
    for (const PeerEnd& peerEnd : PEER_ENDS) {
        SCOPED_TRACE(peerEnd.name);
        EventLoop loop;
        const auto ends = tcpPair();
        LoopSocket server(loop, ends[0], "127.0.0.1");
        Readiness found;
        TransferResult read;
        bool writeEnded = false;
        loop.spawn([&] {
            std::array<std::uint8_t, 16> buffer{};
            EXPECT_EQ(server.readSome(buffer).bytes, 0U);
            found = server.wait(Interest::Read, monotonicNs() + 20 * NS_PER_S);
            read = server.readSome(buffer);
            const std::vector<std::uint8_t> block(std::size_t{64} * 1024, 'x');
            for (int attempt = 0; attempt < 64 && !writeEnded; ++attempt) {
                writeEnded = server.writeSome(block).ended;
                server.wait(Interest::Write, monotonicNs() + 10 * NS_PER_MS);
            }
            loop.requestStop();
        });
        loop.spawn([&] {
            loop.sleepUntil(monotonicNs() + 5 * NS_PER_MS);
            peerEnd.end(ends[1]);
        });
        loop.run();
        EXPECT_TRUE(found.hungUp);
        EXPECT_TRUE(read.ended);
        EXPECT_EQ(read.bytes, 0U);
        EXPECT_TRUE(writeEnded);
    }
}

// Edge-triggered with readiness remembered: a wait returns at once while the last read
// took bytes, and suspends only once a read has found the socket empty.
TEST(LoopSocket, AWaitReturnsAtOnceUntilAReadFindsTheSocketEmpty) {
    EventLoop loop;
    const auto ends = tcpPair();
    LoopSocket server(loop, ends[0], "127.0.0.1");
    std::vector<bool> readable;
    loop.spawn([&] {
        EXPECT_EQ(write(ends[1], "abcd", 4), 4);
        // Until the data has crossed the loopback, a read may find nothing yet.
        std::array<std::uint8_t, 2> two{};
        while (server.readSome(two).bytes == 0) {
            server.wait(Interest::Read, monotonicNs() + 20 * NS_PER_S);
        }
        const auto waitBriefly = [&] {
            return server.wait(Interest::Read, monotonicNs() + 20 * NS_PER_MS).readable;
        };
        readable.push_back(waitBriefly());
        EXPECT_EQ(server.readSome(two).bytes, 2U);
        readable.push_back(waitBriefly());
        EXPECT_EQ(server.readSome(two).bytes, 0U);
        readable.push_back(waitBriefly());
        loop.requestStop();
    });
    loop.run();
    EXPECT_EQ(readable, (std::vector<bool>{true, true, false}));
    close(ends[1]);
}

} // namespace
