// SPDX-License-Identifier: GPL-2.0-or-later
// Viewers that misbehave, met by the built server in real time while another one watches.
#include "serve/program/serve_process.h"

#include <array>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto PATIENCE = 15s;
constexpr const char* WATCHER = "127.0.0.2";
constexpr const char* BAD = "127.0.0.3";
// A receive buffer the show's first seconds overflow.
constexpr int SMALL_RECEIVE_BYTES = 4096;

constexpr char IAC = '\xff';
constexpr char SB = '\xfa';
constexpr char SE = '\xf0';
constexpr char WILL = '\xfb';
constexpr char DO = '\xfd';
constexpr char TTYPE = '\x18';
constexpr char NAWS = '\x1f';

bool logged(ServeProcess& server, const std::string& line) {
    return server.readLogUntil(
        [&](const std::string& log) { return log.find(line) != std::string::npos; }, PATIENCE);
}

// A telnet viewer from its own address, taken in and shown the show.
int watcherOf(ServeProcess& server) {
    const int socket = connectTo(server.port("telnet"), WATCHER);
    EXPECT_TRUE(logged(server, std::string("telnet ") + WATCHER + ": connected")) << server.log();
    return socket;
}

// A client that answers no negotiation waits about the second the server gives it, then
// gets the show as a PC's screen in UTF-8.
TEST(ServeBadViewers, ATelnetClientThatNeverAnswersGetsTheShowAfterASecond) {
    ServeProcess server({"--telnet", "127.0.0.1:0"});
    const int watcher = watcherOf(server);
    const auto connectedAt = Clock::now();
    const int silent = connectTo(server.port("telnet"), BAD);
    ASSERT_TRUE(logged(server, std::string("telnet ") + BAD +
                                   ": connected, no terminal type 80x25, UTF-8, 16 colours"))
        << server.log();
    EXPECT_GE(Clock::now() - connectedAt, 900ms) << "it was given its time to answer";
    EXPECT_TRUE(keepsShowing(silent));
    EXPECT_TRUE(keepsShowing(watcher));
    close(silent);
    close(watcher);
}

// A connection reset in the middle of the show ends that show alone.
TEST(ServeBadViewers, AResetMidShowEndsThatShowAsTheViewerWent) {
    ServeProcess server({"--telnet", "127.0.0.1:0"});
    const int watcher = watcherOf(server);
    const int reset = connectTo(server.port("telnet"), BAD);
    ASSERT_TRUE(logged(server, std::string("telnet ") + BAD + ": connected"));
    ASSERT_TRUE(keepsShowing(reset));
    const linger abrupt{1, 0};
    ASSERT_EQ(setsockopt(reset, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt), 0);
    close(reset);
    EXPECT_TRUE(logged(server, std::string("telnet ") + BAD + ": ended as the viewer went"))
        << server.log();
    EXPECT_TRUE(keepsShowing(watcher));
    close(watcher);
}

std::string naws(int columns, int rows) {
    std::string option{IAC, SB, NAWS};
    for (const int value : {columns >> 8, columns & 0xff, rows >> 8, rows & 0xff}) {
        option += static_cast<char>(value);
        if (static_cast<char>(value) == IAC) {
            option += IAC;
        }
    }
    return option + IAC + SE;
}

// Asks, without reading, for one size and then another, over and over: each a whole new
// screen for the server to send, more than the sockets' buffers hold.
void stallAskingForRedraws(int socket) {
    const std::string will{IAC, WILL, NAWS};
    send(socket, will.data(), will.size(), MSG_NOSIGNAL);
    for (int round = 0; round < 100; ++round) {
        const std::string size = naws(200 + round % 2, 60);
        send(socket, size.data(), size.size(), MSG_NOSIGNAL);
        // The test's own client pacing its requests, so that each is a redraw of its own.
        std::this_thread::sleep_for(20ms);
    }
}

// The resident memory of a process, in bytes, from /proc.
std::int64_t residentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return -1;
}

// A viewer that stops reading is sent nothing more than its socket takes: the server keeps
// no queue of frames for it, so its memory stays put while the show goes on.
TEST(ServeBadViewers, AViewerThatStopsReadingCostsTheServerNoMemory) {
    ServeProcess server({"--telnet", "127.0.0.1:0"});
    const int watcher = watcherOf(server);
    const int stalled = connectTo(server.port("telnet"), BAD, SMALL_RECEIVE_BYTES);
    ASSERT_TRUE(logged(server, std::string("telnet ") + BAD + ": connected"));
    // Its socket's buffers fill here; from then on nothing more may grow.
    stallAskingForRedraws(stalled);
    ASSERT_TRUE(keepsShowing(watcher));
    const std::int64_t beforeBytes = residentBytes(server.pid());
    for (int round = 0; round < 4; ++round) {
        EXPECT_TRUE(keepsShowing(watcher));
    }
    const std::int64_t afterBytes = residentBytes(server.pid());
    constexpr std::int64_t MOST_GROWTH_BYTES = std::int64_t{1} << 20;
    EXPECT_LT(afterBytes - beforeBytes, MOST_GROWTH_BYTES)
        << "from " << beforeBytes << " to " << afterBytes;
    close(stalled);
    close(watcher);
}

// A viewer that reads nothing is cut at the show's time limit, after the grace its last
// screens get, as the viewer that reads is.
TEST(ServeBadViewers, AViewerThatStopsReadingIsCutAtTheShowsLimit) {
    ServeProcess server({"--telnet", "127.0.0.1:0", "--max-show", "3"});
    const int watcher = watcherOf(server);
    const int stalled = connectTo(server.port("telnet"), BAD, SMALL_RECEIVE_BYTES);
    ASSERT_TRUE(logged(server, std::string("telnet ") + BAD + ": connected"));
    stallAskingForRedraws(stalled);
    EXPECT_TRUE(logged(server, std::string("telnet ") + BAD + ": ended at the time limit"))
        << server.log();
    // What it was sent before the cut, then the server's close.
    const auto readFrom = Clock::now();
    readUntilClosed(stalled, PATIENCE);
    EXPECT_LT(Clock::now() - readFrom, PATIENCE) << "the server closed it";
    EXPECT_NE(readUntilClosed(watcher, PATIENCE).find("The show has ended: its time is up."),
              std::string::npos);
    close(stalled);
    close(watcher);
}

std::string iacStorm() {
    std::string storm;
    for (int index = 0; index < 3000; ++index) {
        const char option = static_cast<char>(index % 256);
        storm += {IAC, DO, option, IAC, WILL, option, IAC, SB, option, 'x', IAC, SE};
    }
    return storm;
}

std::string garbage() {
    std::string bytes;
    unsigned state = 12345;
    for (int index = 0; index < 20000; ++index) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 16);
    }
    return bytes;
}

// Sends all of the bytes, reading what comes back meanwhile so that neither side blocks;
// false when the server closed the connection first.
bool sendReading(int socket, std::string_view bytes) {
    std::array<char, 65536> received{};
    const auto deadline = Clock::now() + PATIENCE;
    while (!bytes.empty() && Clock::now() < deadline) {
        pollfd ready{socket, POLLIN | POLLOUT, 0};
        if (poll(&ready, 1, 1'000) != 1) {
            continue;
        }
        if ((ready.revents & POLLIN) != 0 && read(socket, received.data(), received.size()) <= 0) {
            return false;
        }
        if ((ready.revents & POLLOUT) != 0) {
            const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    return bytes.empty();
}

// Whether the server, after what is waiting has been read, sends more or closes: a viewer
// neither shown the show nor let go fails it.
bool showsOrCloses(int socket) {
    std::array<char, 65536> bytes{};
    pollfd readable{socket, POLLIN, 0};
    while (poll(&readable, 1, 0) == 1) {
        if (read(socket, bytes.data(), bytes.size()) <= 0) {
            return true;
        }
    }
    constexpr int SHOW_PATIENCE_MS = 5'000;
    return poll(&readable, 1, SHOW_PATIENCE_MS) == 1;
}

struct Hostile {
    const char* what;
    std::string bytes;
};

// Whatever a raw client sends, the server stays up: that viewer gets a show or is closed,
// and the other goes on.
TEST(ServeBadViewers, HostileTelnetBytesLeaveTheServerServing) {
    const std::string accepting{IAC, WILL, TTYPE, IAC, WILL, NAWS};
    const Hostile cases[] = {
        {"garbage", garbage()},
        {"an IAC storm", iacStorm()},
        {"a size of 0x0", accepting + naws(0, 0)},
        {"a size of 65535x65535", accepting + naws(65535, 65535)},
        {"a terminal type of 10 KB",
         accepting + std::string{IAC, SB, TTYPE, '\0'} + std::string(10240, 'x') + IAC + SE},
    };
    ServeProcess server({"--telnet", "127.0.0.1:0"});
    const int watcher = watcherOf(server);
    for (const Hostile& hostile : cases) {
        SCOPED_TRACE(hostile.what);
        const int socket = connectTo(server.port("telnet"), BAD);
        if (sendReading(socket, hostile.bytes)) {
            EXPECT_TRUE(showsOrCloses(socket));
        }
        close(socket);
        EXPECT_FALSE(server.waitForEnd(0ms).has_value()) << server.log();
        EXPECT_TRUE(keepsShowing(watcher));
    }
    // And it still takes a new viewer in.
    const int later = connectTo(server.port("telnet"), BAD);
    EXPECT_TRUE(keepsShowing(later));
    close(later);
    close(watcher);
}

struct BadHead {
    const char* what;
    std::string head;
    std::chrono::milliseconds byteGap; // between one byte and the next; 0 for all at once
    std::string status;
};

// An HTTP client that sends its request's head too slowly, or one too long, is answered
// with the status that says so and closed.
TEST(ServeBadViewers, ASlowOrOverlongHttpHeadIsRefusedAndClosed) {
    const BadHead cases[] = {
        {"one byte a second", "GET / HTTP/1.1\r\nHost: here\r\nAccept: */*\r\n\r\n", 1s,
         "HTTP/1.1 408 Request Timeout\r\n"},
        {"a head over 8 KiB",
         "GET / HTTP/1.1\r\nHost: here\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n", 0ms,
         "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
    };
    ServeProcess server({"--telnet", "127.0.0.1:0", "--http", "127.0.0.1:0"});
    const int watcher = watcherOf(server);
    for (const BadHead& bad : cases) {
        SCOPED_TRACE(bad.what);
        const int socket = connectTo(server.port("http"), BAD);
        const auto startedAt = Clock::now();
        std::string response;
        if (bad.byteGap == 0ms) {
            ASSERT_TRUE(sendReading(socket, bad.head));
        } else {
            for (std::size_t at = 0; at < bad.head.size() && response.empty(); ++at) {
                send(socket, bad.head.data() + at, 1, MSG_NOSIGNAL);
                // The test's own client pacing its bytes; the server runs apart.
                response = readUntilClosed(socket, bad.byteGap);
            }
            EXPECT_GE(Clock::now() - startedAt, 4s) << "given its few seconds";
        }
        response += readUntilClosed(socket, PATIENCE);
        EXPECT_TRUE(response.starts_with(bad.status)) << response.substr(0, 80);
        EXPECT_LT(Clock::now() - startedAt, PATIENCE) << "and closed";
        close(socket);
        EXPECT_TRUE(keepsShowing(watcher));
    }
    close(watcher);
}

} // namespace
