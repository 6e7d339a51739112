// SPDX-License-Identifier: GPL-2.0-or-later
// The built server's limits and its end, met through raw connections, in real time.
#include "hosts/terminal/terminal_modes.h"
#include "serve/program/serve_process.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto PATIENCE = 10s;

// Whether the show keeps coming: more bytes within a generous time.
bool stillShowing(int socket) {
    pollfd readable{socket, POLLIN, 0};
    std::array<char, 65536> bytes{};
    return poll(&readable, 1, 5'000) == 1 && read(socket, bytes.data(), bytes.size()) > 0;
}

struct Crowd {
    const char* what;
    std::vector<std::string> limit;
    std::vector<const char*> from; // the addresses of the viewers let in, then the refused one
    std::string refusal;
};

// The viewer over the limit gets the one line and the close; those let in go on watching.
TEST(ServeLimits, TheViewerOverALimitGetsOneLineAndTheOthersGoOn) {
    const Crowd crowds[] = {
        {"viewers at once",
         {"--max-viewers", "2"},
         {"127.0.0.2", "127.0.0.3", "127.0.0.4"},
         "iron-vanguards-serve: busy, 2 viewers are watching; try again later\r\n"},
        {"viewers from one address",
         {"--per-address", "1"},
         {"127.0.0.2", "127.0.0.3", "127.0.0.3"},
         "iron-vanguards-serve: too many viewers from your address; try again later\r\n"},
    };
    for (const Crowd& crowd : crowds) {
        SCOPED_TRACE(crowd.what);
        std::vector<std::string> arguments{"--telnet", "127.0.0.1:0"};
        arguments.insert(arguments.end(), crowd.limit.begin(), crowd.limit.end());
        ServeProcess server(arguments);
        std::vector<int> watching;
        for (std::size_t index = 0; index + 1 < crowd.from.size(); ++index) {
            watching.push_back(connectTo(server.port("telnet"), crowd.from[index]));
            ASSERT_TRUE(server.readLogUntil(
                [&](const std::string& log) {
                    return log.find(std::string(crowd.from[index]) + ": connected") !=
                           std::string::npos;
                },
                PATIENCE));
        }
        const int refused = connectTo(server.port("telnet"), crowd.from.back());
        EXPECT_EQ(readUntilClosed(refused, PATIENCE), crowd.refusal);
        close(refused);
        for (const int socket : watching) {
            EXPECT_TRUE(stillShowing(socket));
            close(socket);
        }
    }
}

// SIGTERM with viewers watching: each show ends with the terminal reset and its
// connection closed, and the server exits 0 soon after.
TEST(ServeLimits, SigtermEndsEveryShowWithTheResetAndExitsZero) {
    ServeProcess server({"--telnet", "127.0.0.1:0", "--http", "127.0.0.1:0"});
    const int telnet = connectTo(server.port("telnet"));
    const int http = connectTo(server.port("http"));
    const std::string request = "GET / HTTP/1.1\r\nHost: here\r\nAccept: */*\r\n\r\n";
    ASSERT_EQ(write(http, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    ASSERT_TRUE(server.readLogUntil(
        [](const std::string& log) {
            return log.find("telnet 127.0.0.1: connected") != std::string::npos &&
                   log.find("http 127.0.0.1: connected") != std::string::npos;
        },
        PATIENCE));
    ASSERT_TRUE(stillShowing(telnet));
    // A viewer whose connection the server writes to after it went must not end it.
    const int gone = connectTo(server.port("telnet"));
    close(gone);
    server.signal(SIGTERM);
    const std::string reset(DRAWING_RESET_SEQUENCE);
    EXPECT_NE(readUntilClosed(telnet, PATIENCE).find(reset), std::string::npos);
    // The chunked body's last chunk holds the reset, then the body's end.
    const std::string body = readUntilClosed(http, PATIENCE);
    EXPECT_NE(body.find(reset), std::string::npos);
    EXPECT_TRUE(body.ends_with("\r\n0\r\n\r\n"));
    const std::optional<int> status = server.waitForEnd(PATIENCE);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    close(telnet);
    close(http);
}

// The numeric ids on a line of /proc/PID/status ("Uid:" or "Gid:"): the real one first.
std::string idsOf(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) {
            return line.substr(field.size());
        }
    }
    return "";
}

// Started as root, the server gives up root for the user given once it listens, and serves
// as that user.
TEST(ServeLimits, StartedAsRootItServesAsTheUserGiven) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can change to another user";
    }
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ServeProcess server({"--telnet", "127.0.0.1:0", "--user", "nobody"});
    // The first viewer is taken in only once the ports are bound and root given up.
    const int viewer = connectTo(server.port("telnet"));
    EXPECT_TRUE(stillShowing(viewer));
    const std::string uid = std::to_string(nobody->pw_uid);
    const std::string gid = std::to_string(nobody->pw_gid);
    EXPECT_EQ(idsOf(server.pid(), "Uid:"), "\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid);
    EXPECT_EQ(idsOf(server.pid(), "Gid:"), "\t" + gid + "\t" + gid + "\t" + gid + "\t" + gid);
    close(viewer);
}

} // namespace
