// SPDX-License-Identifier: GPL-2.0-or-later
// The built server started as systemd starts it for a socket unit: its listening sockets
// passed from fd 3 on, named in LISTEN_FDNAMES, for the process LISTEN_PID names.
#include "serve/listener.h"
#include "serve/program/serve_process.h"

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto PATIENCE = 10s;

// The child's setup: the listeners to fd 3.., then the variables systemd sets.
ChildSetup passListeners(const std::vector<int>& listeners, const std::string& names) {
    return [listeners, names] {
        constexpr int OUT_OF_THE_WAY = 100; // above 3.., so that no dup2 clobbers another
        std::vector<int> moved;
        for (const int listener : listeners) {
            moved.push_back(fcntl(listener, F_DUPFD, OUT_OF_THE_WAY));
        }
        for (std::size_t index = 0; index < moved.size(); ++index) {
            dup2(moved[index], 3 + static_cast<int>(index));
        }
        setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
        setenv("LISTEN_FDS", std::to_string(listeners.size()).c_str(), 1);
        setenv("LISTEN_FDNAMES", names.c_str(), 1);
    };
}

std::string exchange(int port, const std::string& request) {
    const int socket = connectTo(port);
    EXPECT_EQ(write(socket, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string answer = readUntilClosed(socket, PATIENCE);
    close(socket);
    return answer;
}

// The server serves on the sockets passed, binding none of its own.
TEST(SocketActivation, TheServerServesOnTheSocketsSystemdPassed) {
    const int telnet = listenOn({"127.0.0.1", 0}, "telnet");
    const int http = listenOn({"127.0.0.1", 0}, "http");
    const int telnetPort = listeningEndpoint(telnet).port;
    const int httpPort = listeningEndpoint(http).port;
    ServeProcess server({"--max-show", "1"}, passListeners({telnet, http}, "telnet:http"));
    close(telnet);
    close(http);
    const std::string listening =
        "listening for telnet on 127.0.0.1:" + std::to_string(telnetPort) + "\n";
    ASSERT_TRUE(server.readLogUntil(
        [&](const std::string& log) { return log.find(listening) != std::string::npos; }, PATIENCE))
        << server.log();
    EXPECT_TRUE(
        exchange(httpPort, "GET /health HTTP/1.1\r\nHost: here\r\n\r\n").ends_with("\r\n\r\nok\n"));
    const int viewer = connectTo(telnetPort);
    EXPECT_TRUE(server.readLogUntil(
        [](const std::string& log) {
            return log.find("telnet 127.0.0.1: connected") != std::string::npos;
        },
        PATIENCE));
    close(viewer);
    EXPECT_EQ(server.log().find("listening for ssh"), std::string::npos) << server.log();
}

struct Misstart {
    const char* what;
    std::vector<std::string> arguments;
    std::string names;
    std::string line;
};

// With sockets passed that it cannot serve as asked, the server says why in one line and
// exits 1 before it serves.
TEST(SocketActivation, SocketsItCannotTakeAreOneLineAndExitOne) {
    const Misstart misstarts[] = {
        {"a listener given as well",
         {"--telnet=127.0.0.1:0"}, // not waited on by ServeProcess for its port
         "telnet",
         "iron-vanguards-serve: systemd passed the listening sockets: give no --telnet, --ssh "
         "or --http as well\n"},
        {"a name for no protocol",
         {},
         "gopher",
         "iron-vanguards-serve: systemd passed a socket named \"gopher\": its "
         "FileDescriptorName must be telnet, ssh or http\n"},
    };
    for (const Misstart& misstart : misstarts) {
        SCOPED_TRACE(misstart.what);
        const int listener = listenOn({"127.0.0.1", 0}, "telnet");
        ServeProcess server(misstart.arguments, passListeners({listener}, misstart.names));
        close(listener);
        const std::optional<int> status = server.waitForEnd(PATIENCE);
        server.readLogUntil([](const std::string&) { return false; }, PATIENCE); // to its end
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
        EXPECT_EQ(server.log(), misstart.line);
    }
}

} // namespace
